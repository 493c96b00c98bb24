// The dialogue through a pipe, as `printf ... | lyapunov job` types it: what a prompt takes is
// what the parameter file keeps, and what it does not take is asked again, never changed.
#include <gtest/gtest.h>

#include <string>

#include "param_file/param_file.h"
#include "record/fractal_params.h"
#include "support/process.h"

namespace {

using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::TemporaryDirectory;

struct TypedJob {
  ProcessResult result;
  FractalParams saved;
  bool saved_readable = false;
};

// A new job given the answers before the sequence, the typed lines from the sequence on, and a
// confirmation followed by a key, so that the scan stops at its first pixel however long the
// job: the parameter file then holds what the dialogue took.
TypedJob run_typed(const std::string& from_sequence_on) {
  TemporaryDirectory directory;
  ProcessOptions options;
  options.directory = directory.path();
  options.arguments = {"job"};
  options.input = "2.5\n3.4\n3.4\n4\n" + from_sequence_on + "y\nx";
  options.environment = {{"LYAPUNOV_THREADS", "2"}};
  TypedJob job;
  job.result = testing_support::run_program(options);
  job.saved_readable = load_params(directory.file("job.dta"), job.saved) == 0;
  return job;
}

TEST(DialogueTest, AnIterationCountOutside1To65535IsAskedAgain) {
  struct Case {
    const char* typed;
    bool taken;
  };
  const Case cases[] = {
      {"0", false},     {"1", true},       {"65535", true}, {"65536", false},
      {"70000", false}, {"100000", false}, {"-1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string typed = c.typed;
    const TypedJob job = run_typed("AB\n0.5\n" + typed + "\n" + (c.taken ? "" : "7\n"));
    ASSERT_EQ(job.result.exit_code, 0) << job.result.errors;
    ASSERT_TRUE(job.saved_readable);
    const std::string asked = "iterations : " + typed + "\n" + (c.taken ? "" : "iterations : 7\n");
    EXPECT_NE(job.result.output.find(asked + "Everything allright  (Y/N) ?\n"), std::string::npos)
        << job.result.output;
    EXPECT_EQ(job.saved.iterations, c.taken ? std::stoi(typed) : 7);
  }
}

TEST(DialogueTest, ASequenceIsLettersAOrBAndAtMost20OfThem) {
  struct Case {
    std::string typed;
    std::string taken;   // empty: asked again, then BA is typed
    std::string reason;  // of the question again
  };
  const std::string twenty = "AABBAABBAABBAABBAABB";
  const Case cases[] = {
      {"AB ", "", "only the letters A and B, no blanks"},
      {"abba", "abba", ""},
      {twenty, twenty, ""},
      {"A C", "", "only the letters A and B, no blanks"},
      {"ABC", "", "only the letters A and B"},
      {twenty + "A", "", "at most 20 letters"},
      {twenty + "ABA", "", "at most 20 letters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const bool taken = !c.taken.empty();
    const TypedJob job = run_typed(c.typed + "\n" + (taken ? "" : "BA\n") + "0.5\n1\n");
    ASSERT_EQ(job.result.exit_code, 0) << job.result.errors;
    ASSERT_TRUE(job.saved_readable);
    const std::string asked =
        "sequenz : " + c.typed + "\n" + (taken ? "" : c.reason + "\nsequenz : BA\n");
    EXPECT_NE(job.result.output.find(asked + "growth rate (0..1) : 0.5\n"), std::string::npos)
        << job.result.output;
    EXPECT_EQ(job.saved.sequenz, taken ? c.taken : "BA");
  }
}

}  // namespace
