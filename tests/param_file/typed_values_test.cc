// A real typed as one answer reads as the inline job's bounds read: the same rules as the
// dialogue's.
#include "param_file/typed_values.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TypedReal, ReadsAsTheInlineJobsBounds) {
  const std::string answers[] = {"2.5", " 2.5", "\t-1e-3 rest", ".5E+2",   "3.1 rows", "7",
                                 "",    "   ",  "x2.5",         "2.5x",    "1e99999",  "nan",
                                 "inf", "0x10", "$10",          "1e-99999"};
  for (const std::string& answer : answers) {
    SCOPED_TRACE(answer);
    const std::optional<long double> value = read_typed_real(answer);
    const TypedJob job = read_typed_job(answer + ",1,2,3,AB,0.5,400");
    ASSERT_EQ(value.has_value(), job.params.has_value()) << job.fault;
    if (value) {
      EXPECT_EQ(*value, job.params->amin);
    }
  }
  EXPECT_EQ(read_typed_real("3.1 rows"), 3.1L);
  EXPECT_EQ(read_typed_real(" -1e-3"), -1e-3L);
  EXPECT_FALSE(read_typed_real("").has_value());
  EXPECT_FALSE(read_typed_real("1.5x").has_value());
}

}  // namespace
