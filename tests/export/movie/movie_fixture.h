// Shared pieces of the movie and batch tests: keyframes given inline, the files a run leaves
// and a run killed at a moment of its own.
#pragma once

#include <signal.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "export/export_fixture.h"

namespace movie_testing {

using export_testing::run_export;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::TemporaryDirectory;

// Three keyframes: the sample's rectangle, a tenth of it, and a tenth of that.
inline const std::string kWhole = "2.5,3.4,3.4,4,AB,0.5,60";
inline const std::string kTenth = "3.0,3.09,3.6,3.66,AB,0.5,60";
inline const std::string kHundredth = "3.05,3.059,3.63,3.636,AB,0.5,60";

// Every file of the directory (sub-folders included) by its path inside it, with its bytes.
inline std::map<std::string, std::string> files_in(const std::string& directory) {
  std::map<std::string, std::string> files;
  const std::string names = testing_support::command_output(
      "cd " + testing_support::shell_quoted(directory) + " && find . -type f | sort");
  std::size_t start = 0;
  while (start < names.size()) {
    const std::size_t end = names.find('\n', start);
    const std::string name = names.substr(start, end - start);
    if (!name.empty()) files[name] = testing_support::read_file(directory + "/" + name.substr(2));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return files;
}

// The names of the files that are not the same in both, or are in one only: "" when none.
inline std::string differing_files(const std::map<std::string, std::string>& found,
                                   const std::map<std::string, std::string>& expected) {
  std::string names;
  for (const auto& [name, bytes] : found) {
    const auto other = expected.find(name);
    if (other == expected.end())
      names += name + " (not expected) ";
    else if (other->second != bytes)
      names += name + " (other bytes) ";
  }
  for (const auto& [name, bytes] : expected) {
    if (found.find(name) == found.end()) names += name + " (missing) ";
  }
  return names;
}

// The export run in the directory and killed with SIGKILL after `seconds`, unless it ends first.
inline ProcessResult run_export_killed_after(const TemporaryDirectory& directory,
                                             std::vector<std::string> arguments, double seconds) {
  ProcessOptions options;
  options.program = LYAPUNOV_EXPORT_BINARY;
  options.directory = directory.path();
  options.arguments = std::move(arguments);
  options.while_running = [seconds](pid_t child, int) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    kill(child, SIGKILL);
  };
  return testing_support::run_program(options);
}

}  // namespace movie_testing
