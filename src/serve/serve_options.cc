/*
 * Reads the command line into a ServeSettings whose own defaults stand for options not given.
 * CLI11 reports help, version and errors alike by throwing, and the catch turns these into an exit
 * code without settings. The number of workers has no option here, so it stays 0, one per core.
 */
#include "serve/serve_options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "version/version.h"

ParsedServeCommandLine parse_serve_options(int argument_count, const char* const* arguments) {
  ServeSettings settings;
  // The option counts in MiB and the settings in bytes, so the default is shifted down here
  // (268435456 bytes give 256) and the result shifted back up after parsing.
  std::size_t cache_mib = settings.cache_bytes >> 20;
  CLI::App app{"Serves the lyapunov jobs of DIR as exact tile maps to explore in a browser.\n",
               "lyapunov-serve"};
  app.set_help_flag("-h,--help", "show these options");
  app.add_option("DIR", settings.directory, "the folder of jobs (default: the current one)");
  app.add_option("--port", settings.port, "the TCP port (default 8080; 0 for any free one)")
      ->check(CLI::Range(0u, 65535u));
  app.add_option("--bind", settings.bind,
                 "the address to listen on (default 127.0.0.1, this machine\nonly; 0.0.0.0 "
                 "shares the jobs with the whole network)");
  app.add_option("--cache-mib", cache_mib, "the memory kept for recent tiles (default 256)")
      ->check(CLI::Range(std::size_t{1}, std::size_t{65536}));
  app.add_option("--max-requests", settings.max_requests,
                 "requests in flight at most; more are answered 503\n(default 64)")
      ->check(CLI::Range(1u, 4096u));
  app.set_version_flag("--version", std::string("lyapunov-serve ") + kLyapunovVersion,
                       "show the program's name and version");
  try {
    app.parse(argument_count, arguments);
  } catch (const CLI::ParseError& error) {
    // Code 0 means --help or --version: exit prints the text asked for and returns 0. Real errors
    // are printed here instead and end with 1, whatever code CLI11 has for them.
    if (error.get_exit_code() == 0) return {std::nullopt, app.exit(error)};
    std::fprintf(stderr, "lyapunov-serve: %s\nRun lyapunov-serve --help for the options.\n",
                 error.what());
    return {std::nullopt, 1};
  }
  settings.cache_bytes = cache_mib << 20;
  return {settings, 0};
}
