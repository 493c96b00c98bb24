// Whatever the dialogue accepts as a sequence must come back from the parameter file: the file
// reader stops at Ctrl-Z (the old end-of-file mark), so a sequence holding one would cut the
// file short. The dialogue takes only letters, so a typed Ctrl-Z is asked again.
#include <gtest/gtest.h>

#include "job_fixture.h"

namespace reliability {
namespace {

TEST(TypedSequenceTest, SequenceWithCtrlZFromRedirectedInputIsAskedAgain) {
  testing_support::TemporaryDirectory directory;
  Answers answers = kQuickAnswers;
  answers[4] =
      "AB\x1a"
      "BA\nBA";
  const testing_support::ProcessResult result = run_job(directory.path(), answers);
  ASSERT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find("only the letters A and B\nsequenz : BA\n"), std::string::npos)
      << result.output;

  const std::optional<FractalParams> saved = read_parameter_file(directory.file("job.dta"));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->growth_rate, 0.5f);
  EXPECT_EQ(saved->iterations, 1);
  EXPECT_EQ(saved->cur_y, kHeight);
  EXPECT_EQ(saved->sequenz, "BA");
}

}  // namespace
}  // namespace reliability
