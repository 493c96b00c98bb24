// The command line: --help, -h and --version answer and end; every other single argument is a
// job name, and any other number of arguments leaves the name to be asked for.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/os/exit_codes.h"
#include "support/process.h"

namespace {

using testing_support::directory_listing;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::run_program;
using testing_support::StreamEnd;
using testing_support::TemporaryDirectory;

constexpr const char* kQuickDialogue = "2.5\n3.4\n3.4\n4\nAB\n0.5\n1\ny";

ProcessResult run_with_arguments(const TemporaryDirectory& directory,
                                 std::vector<std::string> arguments, StreamEnd output_end,
                                 std::map<std::string, std::string> environment = {}) {
  ProcessOptions options;
  options.directory = directory.path();
  options.arguments = std::move(arguments);
  options.input = kQuickDialogue;
  options.output_end = output_end;
  options.environment = std::move(environment);
  return run_program(options);
}

std::string version_of(const std::string& program) {
  ProcessOptions options;
  options.program = program;
  options.arguments = {"--version"};
  return run_program(options).output;
}

// The answer is the same on a terminal as through a pipe: no cleared screen, no prompt, nothing
// read from the input, no file made, and no setting looked at, however malformed.
TEST(CommandLineTest, HelpAndVersionAnswerAndTouchNothing) {
  const std::string usage =
      run_with_arguments(TemporaryDirectory(), {"--help"}, StreamEnd::kPipe).output;
  ASSERT_EQ(usage.rfind("Usage: lyapunov [JOB]\n", 0), 0u) << usage;
  struct Case {
    const char* argument;
    std::string answer;
  };
  const Case cases[] = {{"--help", usage},
                        {"-h", usage},
                        {"--version", std::string("lyapunov ") + LYAPUNOV_PROJECT_VERSION + "\n"}};
  const std::map<std::string, std::string> malformed_settings = {{"LYAPUNOV_VBE", "granularity=3"},
                                                                 {"LYAPUNOV_DISPLAY", "everywhere"},
                                                                 {"LYAPUNOV_AUTOSAVE", "soon"}};
  for (const Case& c : cases) {
    for (const StreamEnd output_end : {StreamEnd::kPipe, StreamEnd::kTerminal}) {
      for (const bool with_malformed_settings : {false, true}) {
        SCOPED_TRACE(std::string(c.argument) +
                     (output_end == StreamEnd::kTerminal ? " on a terminal" : " through a pipe") +
                     (with_malformed_settings ? ", malformed settings" : ""));
        TemporaryDirectory directory;
        const ProcessResult result = run_with_arguments(
            directory, {c.argument}, output_end,
            with_malformed_settings ? malformed_settings : std::map<std::string, std::string>{});
        EXPECT_EQ(result.exit_code, platform::kExitRegular);
        EXPECT_EQ(result.output, c.answer);
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(directory_listing(directory.path()), "");
      }
    }
  }
}

// The usage names the job files, every exit code, every setting and the ways of exploring, in
// lines that fit a terminal of 80 columns.
TEST(CommandLineTest, UsageTellsTheFilesExitCodesAndSettings) {
  const std::string usage =
      run_with_arguments(TemporaryDirectory(), {"-h"}, StreamEnd::kPipe).output;
  for (const char* word : {"JOB.dta", "JOB.pcx", "LYAPUNOV_DISPLAY", "LYAPUNOV_VBE",
                           "LYAPUNOV_AUTOSAVE", "LYAPUNOV_THREADS", "--version", "man lyapunov",
                           "drag", "right click", "wheel", "Backspace"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word << " missing in:\n" << usage;
  }
  for (const int code :
       {platform::kExitRegular, platform::kExitNoDisplayMode, platform::kExitSettingRefused,
        platform::kExitJobFile, platform::kExitHeapOverflow, platform::kExitBreak,
        platform::kExitInputEnded}) {
    EXPECT_NE(usage.find(" " + std::to_string(code) + " "), std::string::npos)
        << "exit code " << code << " missing in:\n"
        << usage;
  }
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(CommandLineTest, BothProgramsTellTheSameVersion) {
  EXPECT_EQ(version_of(testing_support::program_path()),
            std::string("lyapunov ") + LYAPUNOV_PROJECT_VERSION + "\n");
  EXPECT_EQ(version_of(LYAPUNOV_EXPORT_BINARY),
            std::string("lyapunov-export ") + LYAPUNOV_PROJECT_VERSION + "\n");
}

// Only the exact words are questions: anything near them names a job, whose files it gets.
TEST(CommandLineTest, EveryOtherSingleArgumentIsAJobName) {
  for (const char* name : {"--HELP", "-help", "--help ", "-H", "-v", "-V", "--version=2", "--vers",
                           "help", "version", "-", "--", "./-h"}) {
    SCOPED_TRACE(name);
    TemporaryDirectory directory;
    const ProcessResult result = run_with_arguments(directory, {name}, StreamEnd::kPipe);
    EXPECT_EQ(result.exit_code, platform::kExitRegular) << result.errors;
    EXPECT_EQ(result.output.rfind("amin : ", 0), 0u) << result.output;
    EXPECT_TRUE(testing_support::file_exists(directory.file(std::string(name) + ".dta")));
    EXPECT_TRUE(testing_support::file_exists(directory.file(std::string(name) + ".pcx")));
  }
}

// With a question beside other arguments, the name is asked for as with any two arguments.
TEST(CommandLineTest, AQuestionAmongOtherArgumentsIsNotAnswered) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help", "job"}, {"job", "--version"}, {"-h", "-h"}}) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    TemporaryDirectory directory;
    ProcessOptions options;
    options.directory = directory.path();
    options.arguments = arguments;
    options.input = std::string("typed\n") + kQuickDialogue;
    const ProcessResult result = run_program(options);
    EXPECT_EQ(result.exit_code, platform::kExitRegular) << result.errors;
    EXPECT_EQ(result.output.rfind("Please input the filename : \ntyped\namin : ", 0), 0u)
        << result.output;
    EXPECT_EQ(directory_listing(directory.path()), "typed.dta\ntyped.pcx\n");
  }
}

}  // namespace
