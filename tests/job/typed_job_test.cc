// An inline job's seven values are read as the dialogue reads the same answers: the values it
// accepts are the dialogue's, and each it refuses the dialogue asks again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/param_entry.h"
#include "param_file/typed_values.h"
#include "support/fake_console.h"
#include "support/params_printer.h"

namespace {

using testing_support::FakeConsole;

// A field's index is the same in kGood, kPrompts and the cases below: field 4 is AB here and the
// sequenz prompt there. Reordering one list alone would pair an answer with another field's
// prompt.
const std::string kGood[7] = {"2.5", "3.4", "3.4", "4", "AB", "0.5", "400"};
const char* const kPrompts[7] = {
    "amin : ",      "amax : ", "bmin : ", "bmax : ", "sequenz : ", "growth rate (0..1) : ",
    "iterations : "};

std::string joined(const std::vector<std::string>& values, char separator) {
  std::string text;
  for (const std::string& value : values) text += value + separator;
  // Each value leaves a separator behind it, so the last one is taken off; the list must not be
  // empty, as pop_back needs a character. An empty value keeps its place: 2.5,,3.4 still holds
  // three fields.
  text.pop_back();
  return text;
}

std::vector<std::string> with_value(std::size_t field, const std::string& value) {
  std::vector<std::string> values(std::begin(kGood), std::end(kGood));
  values[field] = value;
  return values;
}

TEST(TypedJob, AcceptedValuesAreTheDialoguesForTheSameAnswers) {
  struct Case {
    std::size_t field;
    std::string value;
  };
  const Case cases[] = {
      {0, "2.5"},
      {0, " -2 "},
      {0, "1e-3"},
      {1, "3.4 and more"},
      {2, "0.300000000000000000001"},
      {3, "+4."},
      {4, "ab"},
      {4, "ABBABAABBAABABBABAAB"},
      {5, "0.3"},
      {5, "1.5"},
      {5, "-0"},
      {6, "1"},
      {6, "65535"},
      {6, " 2000 "},
  };
  // No expected numbers are written down: the same seven values go to both readers, split by
  // commas for one and by lines for the other, and the results must be equal. So 1.5 passes as a
  // growth rate, although the prompt says 0..1, because both take it.
  for (const Case& c : cases) {
    const std::vector<std::string> values = with_value(c.field, c.value);
    SCOPED_TRACE(joined(values, ','));
    const TypedJob typed = read_typed_job(joined(values, ','));
    // ASSERT, not EXPECT: the comparison below dereferences params, which is empty after a
    // refusal.
    ASSERT_TRUE(typed.params) << typed.fault;
    FakeConsole console;
    console.add_input(joined(values, '\n') + "\nY");
    FractalParams dialogue;
    enter_params(dialogue);
    EXPECT_EQ(*typed.params, dialogue);
  }
}

TEST(TypedJob, RefusedValuesNameTheFieldAndTheDialogueAsksForThemAgain) {
  struct Case {
    std::size_t field;
    std::string value;
    std::string fault;
  };
  const Case cases[] = {
      {0, "two", "amin: not a number"},
      {1, "", "amax: a number is needed"},
      {2, "3.4.4", "bmin: not a number"},
      {4, "A B", "sequenz: only the letters A and B, no blanks"},
      {4, "ABC", "sequenz: only the letters A and B"},
      {4, "ABABABABABABABABABABA", "sequenz: at most 20 letters"},
      {5, "1e39", "growth rate: not a number, or beyond the single range"},
      {6, "0", "iterations: a whole number 1 to 65535 is needed"},
      {6, "65536", "iterations: a whole number 1 to 65535 is needed"},
      {6, "-1", "iterations: a whole number 1 to 65535 is needed"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> values = with_value(c.field, c.value);
    SCOPED_TRACE(joined(values, ','));
    const TypedJob typed = read_typed_job(joined(values, ','));
    EXPECT_FALSE(typed.params);
    EXPECT_EQ(typed.fault, c.fault);
    if (c.value.empty()) continue;  // the dialogue waits for a line that holds a word
    // The bad answer, then the good one: the field's prompt shows twice.
    std::vector<std::string> answers = values;
    // For field 0 the answers become two, 2.5, 3.4 and so on, eight in all, so the later fields
    // still get their own values.
    answers.insert(answers.begin() + static_cast<std::ptrdiff_t>(c.field) + 1, kGood[c.field]);
    FakeConsole console;
    console.add_input(joined(answers, '\n') + "\nY");
    FractalParams dialogue;
    enter_params(dialogue);
    const std::string& output = console.output();
    const std::string prompt = kPrompts[c.field];
    // The second search starts one past the first hit. If the prompt never shows, npos + 1 wraps
    // to 0 and the search fails again, so that case is caught too.
    EXPECT_NE(output.find(prompt, output.find(prompt) + 1), std::string::npos) << output;
  }
}

TEST(TypedJob, SevenValuesAreNeeded) {
  // None, six and eight values; seven with an empty one among them get that field's own message
  // instead, as tested above.
  for (const char* text : {"", "2.5,3.4,3.4,4,AB,0.5", "2.5,3.4,3.4,4,AB,0.5,400,1"}) {
    const TypedJob typed = read_typed_job(text);
    EXPECT_FALSE(typed.params) << text;
    EXPECT_NE(typed.fault.find("seven values"), std::string::npos) << typed.fault;
  }
}

}  // namespace
