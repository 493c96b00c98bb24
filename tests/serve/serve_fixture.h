// lyapunov-serve run as a user runs it, on a folder of the test's own and any free port, and
// asked over HTTP with the same library it is built on.
#pragma once

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

extern char** environ;

namespace serve_testing {

class ServerProcess {
 public:
  explicit ServerProcess(const std::string& directory, std::vector<std::string> options = {}) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::vector<std::string> words = {LYAPUNOV_SERVE_BINARY, directory, "--port", "0"};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // As from an interactive shell: a test run from a background job would pass on SIGINT
    // ignored, which the server then keeps ignoring, as programs do.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal_number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (posix_spawn(&pid_, LYAPUNOV_SERVE_BINARY, &actions, &attributes, argv.data(), environ) !=
        0) {
      pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    errors_fd_ = pipe_ends[0];
    // The line that names the port: "lyapunov-serve: serving DIR at http://127.0.0.1:PORT/".
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (port_ == 0 && std::chrono::steady_clock::now() < end) {
      char block[256];
      const ssize_t got = read(errors_fd_, block, sizeof block);
      if (got <= 0) break;
      errors_.append(block, static_cast<std::size_t>(got));
      const std::size_t at = errors_.find("http://127.0.0.1:");
      const std::size_t slash = at == std::string::npos ? at : errors_.find('/', at + 17);
      if (slash != std::string::npos) port_ = std::stoi(errors_.substr(at + 17, slash - at - 17));
    }
  }
  ~ServerProcess() { stop(SIGTERM); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  httplib::Client client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(120);
    return client;
  }
  // Ends the server with the signal; its exit status (-1 when it was not running).
  int stop(int signal_number) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal_number);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    char block[256];
    for (ssize_t got; (got = read(errors_fd_, block, sizeof block)) > 0;) {
      errors_.append(block, static_cast<std::size_t>(got));
    }
    close(errors_fd_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  pid_t pid() const { return pid_; }
  const std::string& errors() const { return errors_; }

 private:
  pid_t pid_ = -1;
  int errors_fd_ = -1;
  int port_ = 0;
  std::string errors_;
};

// The sample's rectangle as a parameter file of nine CR LF lines.
inline void write_job(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  testing_support::write_file(path, text);
}

}  // namespace serve_testing
