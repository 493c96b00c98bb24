// The whole program as a user runs it from a shell, with the dialogue on standard input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "param_file/param_file.h"
#include "record/fractal_params.h"
#include "support/process.h"

namespace {

using testing_support::file_exists;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TemporaryDirectory;
using testing_support::write_file;

// A quick job: one measured pass over a short sequence.
constexpr const char* kQuickDialogue = "2.5\n3.4\n3.4\n4\nAB\n0.5\n1\n";

// The name job goes in as the only argument, so the input starts with the first answer of the
// dialogue, not with a name. The input ends after the given text.
ProcessResult run_job(const TemporaryDirectory& directory, const std::string& input,
                      std::map<std::string, std::string> environment = {}) {
  ProcessOptions options;
  options.directory = directory.path();
  options.arguments = {"job"};
  options.input = input;
  options.environment = std::move(environment);
  return run_program(options);
}

// Each search starts behind the end of the match before it, so a piece listed twice must appear
// twice in the text. The ASSERT returns from this helper only: after a failure the calling test
// goes on.
void expect_in_order(const std::string& text, const std::vector<std::string>& pieces) {
  std::size_t position = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, position);
    ASSERT_NE(found, std::string::npos) << "missing \"" << piece << "\" in order in:\n" << text;
    position = found + piece.size();
  }
}

// In the order of the dialogue. The first seven are answered by a line each, the last by a single
// key, which is why the tests append a bare y or n.
const std::vector<std::string> kPrompts = {"amin : ",       "amax : ",
                                           "bmin : ",       "bmax : ",
                                           "sequenz : ",    "growth rate (0..1) : ",
                                           "iterations : ", "Everything allright  (Y/N) ?"};

// Two arguments count as no name at all: neither is taken, and the first line of the input becomes
// the name.
TEST(ProgramTest, NameIsAskedForUnlessExactlyOneArgument) {
  TemporaryDirectory directory;
  ProcessOptions options;
  options.directory = directory.path();
  options.arguments = {"one", "two"};
  options.input = "typed name\n";
  // With this setting the run ends with code 1 right after the dialogue, so the test needs no
  // scan.
  options.environment = {{"LYAPUNOV_VBE", "none"}};
  options.input += kQuickDialogue;
  options.input += "y";
  const ProcessResult result = run_program(options);
  EXPECT_EQ(result.exit_code, 1);
  expect_in_order(result.output, {"Please input the filename : \n", "typed name\n", "amin : "});
}

TEST(ProgramTest, NoDisplayModeEndsAfterTheWholeDialogue) {
  for (const char* card : {"none", "no112", "setfail"}) {
    SCOPED_TRACE(card);
    TemporaryDirectory directory;
    const ProcessResult result =
        run_job(directory, std::string(kQuickDialogue) + "y", {{"LYAPUNOV_VBE", card}});
    EXPECT_EQ(result.exit_code, 1);
    // The message is looked for behind the last prompt: the lack of a display mode is told only
    // once all answers are in and confirmed.
    std::vector<std::string> expected = kPrompts;
    expected.push_back("You need a VESA compatible VGA-Card, with at least\n");
    expected.push_back("1 MB videomemory for 640x480 with 16.7 mil colors !\n");
    expect_in_order(result.output, expected);
    EXPECT_FALSE(file_exists(directory.file("job.dta")));
    EXPECT_FALSE(file_exists(directory.file("job.pcx")));
  }
}

TEST(ProgramTest, RejectedDialogueIsAskedAgain) {
  TemporaryDirectory directory;
  const ProcessResult result =
      run_job(directory, std::string(kQuickDialogue) + "n" + kQuickDialogue + "y",
              {{"LYAPUNOV_VBE", "none"}});
  EXPECT_EQ(result.exit_code, 1);
  // Sixteen pieces in order: the second eight can only match behind the first confirmation, so a
  // single pass through the dialogue fails here.
  std::vector<std::string> twice = kPrompts;
  twice.insert(twice.end(), kPrompts.begin(), kPrompts.end());
  expect_in_order(result.output, twice);
}

// The confirmation typed as a line, as a here-document or `printf '...\ny\n' |` gives it: the
// line end goes with the answer. Whatever comes after it is a key that stops the scan at once.
TEST(ProgramTest, TheLineEndAfterTheConfirmationGoesWithTheAnswer) {
  constexpr const char* kDialogue = "2.5\n3.4\n3.4\n4\nAB\n0.5\n40\n";
  constexpr int kComplete = 480;
  struct Case {
    std::string typed;  // after the seven answers
    int saved_row;      // where the scan stopped: 0 at once, 480 at its end
    float growth_rate;  // of the pass that was confirmed
  };
  // One line end at most belongs to the answer, and \r\n counts as one. In y\n\n the first \n goes
  // with the y and the second is a key, so the scan stops at row 0; y\r\n\r\n leaves \r\n over and
  // stops likewise. The n cases change the growth rate from 0.5 to 0.25, which shows that the
  // second pass was the one saved.
  const Case cases[] = {
      {"y\n", kComplete, 0.5f},
      {"y\r\n", kComplete, 0.5f},
      {"Y\r", kComplete, 0.5f},
      {"y\nx", 0, 0.5f},
      {"y\n\n", 0, 0.5f},
      {"y\r\n\r\n", 0, 0.5f},
      {"n\n2.5\n3.4\n3.4\n4\nAB\n0.25\n40\ny\n", kComplete, 0.25f},
      {"n\r\n2.5\n3.4\n3.4\n4\nAB\n0.25\n40\ny\r\nx", 0, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.typed));
    TemporaryDirectory directory;
    const ProcessResult result = run_job(directory, kDialogue + c.typed);
    // A stopped scan and a complete one both end with code 0; only the saved row tells them apart.
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    FractalParams saved;
    ASSERT_EQ(load_params(directory.file("job.dta"), saved), 0);
    EXPECT_EQ(saved.cur_y, c.saved_row);
    // Exact comparison of floats holds here because 0.5 and 0.25 have exact binary values.
    EXPECT_EQ(saved.growth_rate, c.growth_rate);
    // A second pass starts with its first value behind its prompt, not with an empty line.
    EXPECT_EQ(result.output.find("amin : \n"), std::string::npos) << result.output;
  }
}

TEST(ProgramTest, MalformedSettingIsRefusedBeforeAnythingIsWritten) {
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"LYAPUNOV_VBE", "granularity=3"}, {"LYAPUNOV_DISPLAY", "hologram"}}) {
    SCOPED_TRACE(name + "=" + value);
    TemporaryDirectory directory;
    const ProcessResult result = run_job(directory, kQuickDialogue, {{name, value}});
    EXPECT_EQ(result.exit_code, 1);
    // Empty output means that not even the first prompt came before the refusal.
    EXPECT_EQ(result.output, "");
    EXPECT_NE(result.errors.find(name), std::string::npos) << result.errors;
  }
}

TEST(ProgramTest, MalformedParameterFileEndsWithCode2AndNamesTheWord) {
  TemporaryDirectory directory;
  // Two good numbers come before the bad word, so the message has to pick out the third one.
  const std::string contents = " 2.5\r\n 3.4\r\n1.5x\r\n";
  write_file(directory.file("job.dta"), contents);
  // No input is needed: with a job.dta present the run reads it and asks nothing.
  const ProcessResult result = run_job(directory, "");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(result.errors.find("job.dta"), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("1.5x"), std::string::npos) << result.errors;
  // Compared byte for byte, so a refused file must be neither rewritten nor cut short.
  EXPECT_EQ(read_file(directory.file("job.dta")), contents);
  EXPECT_FALSE(file_exists(directory.file("job.pcx")));
}

TEST(ProgramTest, HeapThatRefusesTheTableIsRuntimeError203) {
  TemporaryDirectory directory;
  ProcessOptions options;
  options.program = testing_support::fault_program_path();
  options.directory = directory.path();
  options.arguments = {"job"};
  options.input = std::string(kQuickDialogue) + "y";
  options.environment = {{"LYAPUNOV_HEAP_LIMIT", "64000"}};
  const ProcessResult result = run_program(options);
  // The exit code is the number of the runtime error, and the message goes to standard output, not
  // to the error stream.
  EXPECT_EQ(result.exit_code, 203);
  EXPECT_NE(result.output.find("Runtime error 203 at "), std::string::npos) << result.output;
  EXPECT_FALSE(file_exists(directory.file("job.dta")));
}

TEST(ProgramTest, CtrlCAtAPromptSavesNothing) {
  TemporaryDirectory directory;
  ProcessOptions options;
  options.directory = directory.path();
  options.arguments = {"job"};
  options.input = "2.5\n";
  // If the input ended instead, the run would also exit with 255, and the test could pass without
  // the signal. The ^C in the output confirms which of the two happened.
  options.keep_input_open = true;
  options.run_callback_after_output = "amax : ";  // waiting for the line that never comes
  options.while_running = [](pid_t child, int) { kill(child, SIGINT); };
  const ProcessResult result = run_program(options);
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_NE(result.output.find("^C"), std::string::npos) << result.output;
  EXPECT_FALSE(file_exists(directory.file("job.dta")));
  EXPECT_FALSE(file_exists(directory.file("job.pcx")));
}

TEST(ProgramTest, InputEndingDuringTheDialogueSavesNothing) {
  TemporaryDirectory directory;
  // Two of the seven answers, then the end of the input while amax has been answered and bmin is
  // asked.
  const ProcessResult result = run_job(directory, "2.5\n3.4\n");
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_FALSE(file_exists(directory.file("job.dta")));
}

// Through a pipe the program says nothing after the dialogue, whether the job is complete or
// stopped: not even the bell that marks the start of the scan on a terminal.
TEST(ProgramTest, ThroughAPipeNothingFollowsTheDialogue) {
  for (const char* keys_after : {"", "x"}) {
    SCOPED_TRACE(*keys_after == '\0' ? "complete" : "stopped");
    TemporaryDirectory directory;
    const ProcessResult result = run_job(directory, std::string(kQuickDialogue) + "y" + keys_after);
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    // Matching the very end of the output catches anything added later, such as a bell or a line
    // about where the scan stopped. The 1 is the typed answer written back; the y is not shown,
    // only a line end.
    EXPECT_TRUE(result.output.ends_with("iterations : 1\nEverything allright  (Y/N) ?\n"))
        << result.output;
    EXPECT_EQ(result.errors, "");
  }
}

}  // namespace
