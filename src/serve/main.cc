#include <cstdio>
#include <thread>

#include "platform/os/ending_signal_wait.h"
#include "platform/os/files.h"
#include "serve/http_server.h"
#include "serve/serve_options.h"

// Exit codes: 0 after a clean stop (Ctrl-C, SIGTERM, SIGHUP), --help or --version; 1 a malformed
// command line; 2 the folder of jobs is not there; 3 the address cannot be listened on.
int main(int argc, char** argv) {
  const ParsedServeCommandLine parsed = parse_serve_options(argc, argv);
  if (!parsed.settings) return parsed.exit_code;
  const ServeSettings& settings = *parsed.settings;
  if (!platform::file_system().directory_exists(settings.directory)) {
    std::fprintf(stderr, "lyapunov-serve: %s: not a folder\n", settings.directory.c_str());
    return 2;
  }
  // Before any thread: the signals that end the server reach only the thread that waits.
  platform::hold_back_ending_signals();
  ServeContext context(settings);
  HttpServer server(context);
  if (const auto failure = server.bind()) {
    std::fprintf(stderr, "lyapunov-serve: cannot listen on %s port %u: %s\n", settings.bind.c_str(),
                 settings.port, failure->c_str());
    return 3;
  }
  std::fprintf(stderr, "lyapunov-serve: serving %s at http://%s:%u/\n", settings.directory.c_str(),
               settings.bind.c_str(), context.settings().port);
  std::thread listener([&server] { server.run(); });
  server.wait_until_listening();
  const int signal_number = platform::wait_for_ending_signal();
  server.stop();
  listener.join();
  std::fprintf(stderr, "lyapunov-serve: stopped by %s\n",
               platform::ending_signal_name(signal_number));
  return 0;
}
