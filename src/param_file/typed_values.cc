/*
 * Checks typed answers and converts them, running each number through a ValueReader over a small
 * source of its own, so that the word rules are the reader's. read_typed_job splits its text at
 * the commas, takes the parts in order and stops at the first fault, which it returns in place of
 * the parameters. The sequence does not pass through the reader; typed_sequence_fault alone judges
 * it.
 */
#include "param_file/typed_values.h"

#include <vector>

#include "param_file/value_reader.h"

namespace {

// One typed answer as the characters of a line.
class AnswerCharSource : public CharSource {
 public:
  explicit AnswerCharSource(std::string_view text) : text_(text) {}
  int peek() override {
    if (position_ < text_.size()) return static_cast<unsigned char>(text_[position_]);
    // One line end follows the text, then the end. For an empty or blank answer the reader skips
    // that line end as a separator and reports that the input ended before a value.
    return position_ == text_.size() ? kLineEnd : kEnd;
  }
  void advance() override {
    if (position_ <= text_.size()) ++position_;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// Empty parts are kept, so there is one part more than there are commas: "1,,2" gives three, and
// an empty text gives one.
std::vector<std::string_view> split_at_commas(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t comma = text.find(',');
    parts.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

constexpr const char* kNames[7] = {"amin",    "amax",        "bmin",      "bmax",
                                   "sequenz", "growth rate", "iterations"};

TypedJob refused(std::size_t field, const std::string& why) {
  return {std::nullopt, std::string(kNames[field]) + ": " + why};
}

}  // namespace

std::optional<std::string> typed_sequence_fault(const std::string& text) {
  if (text.empty()) return "at least one letter A or B is needed";
  if (text.find_first_not_of("AaBb") != std::string::npos) {
    const bool blank = text.find_first_of(" \t") != std::string::npos;
    return blank ? "only the letters A and B, no blanks" : "only the letters A and B";
  }
  if (text.size() > kMaxSequenzChars) {
    return "at most " + std::to_string(kMaxSequenzChars) + " letters";
  }
  return std::nullopt;
}

std::optional<long double> read_typed_real(std::string_view answer) {
  AnswerCharSource source(answer);
  ValueReader reader(source);
  const std::optional<long double> value = reader.read_real();
  // An answer without a word reads as 0, not as nullopt, so it has to be told apart here.
  if (reader.ended_before_value()) return std::nullopt;
  return value;
}

TypedJob read_typed_job(std::string_view values) {
  const std::vector<std::string_view> parts = split_at_commas(values);
  if (parts.size() != 7) {
    return {std::nullopt, "seven values AMIN,AMAX,BMIN,BMAX,SEQUENCE,X0,ITERATIONS are needed, " +
                              std::to_string(parts.size()) + " given"};
  }
  FractalParams params;
  long double* const reals[4] = {&params.amin, &params.amax, &params.bmin, &params.bmax};
  for (std::size_t field = 0; field < 4; ++field) {
    AnswerCharSource source(parts[field]);
    ValueReader reader(source);
    const std::optional<long double> value = reader.read_real();
    if (!value) return refused(field, "not a number");
    if (reader.ended_before_value()) return refused(field, "a number is needed");
    *reals[field] = *value;
  }
  // Taken whole, blanks included, so that a sequence of 21 letters is refused and not shortened.
  params.sequenz = std::string(parts[4]);
  if (const auto fault = typed_sequence_fault(params.sequenz)) return refused(4, *fault);
  {
    AnswerCharSource source(parts[5]);
    ValueReader reader(source);
    const std::optional<float> value = reader.read_single();
    if (!value) return refused(5, "not a number, or beyond the single range");
    if (reader.ended_before_value()) return refused(5, "a number is needed");
    params.growth_rate = *value;
  }
  AnswerCharSource source(parts[6]);
  ValueReader reader(source);
  const std::optional<std::int64_t> count = reader.read_integer();
  // Comes before the range test, as a missing word reads as 0 and would otherwise be reported as
  // out of range.
  if (reader.ended_before_value()) return refused(6, "a number is needed");
  if (!count || !typed_iterations_fit(*count))
    return refused(6, "a whole number 1 to 65535 is needed");
  // The range test has passed, so the cast keeps the number; without that test 70000 would become
  // 4464.
  params.iterations = static_cast<std::uint16_t>(*count);
  return {params, ""};
}
