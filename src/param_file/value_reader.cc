/*
 * Turns raw input into values in layers: a source delivers characters with each line end as a
 * single code, next_word gathers a word from them, and the read methods for numbers hand it to the
 * parsers. In both sources peek loads input when it is needed and advance consumes what peek
 * showed. Each read finishes with skip_rest_of_line, so the next one starts on a fresh line.
 */
#include "param_file/value_reader.h"

#include <algorithm>
#include <array>

#include "param_file/number_words.h"

namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr int kCtrlZ = 26;
constexpr int kLastSeparator = 32;  // words are runs of characters above this code
constexpr std::array<unsigned char, 3> kByteOrderMark = {0xEF, 0xBB, 0xBF};

}  // namespace

void FileCharSource::fill() {
  size_ = file_.read(block_, kBlockBytes);
  position_ = 0;
  if (size_ == 0) ended_ = true;
}

// Some editors put a byte-order mark in front of a UTF-8 text; it is no part of the first value.
void FileCharSource::skip_byte_order_mark() {
  started_ = true;
  fill();
  if (size_ >= kByteOrderMark.size() &&
      std::equal(kByteOrderMark.begin(), kByteOrderMark.end(), block_)) {
    position_ = kByteOrderMark.size();
  }
}

int FileCharSource::peek_byte() {
  if (!started_) skip_byte_order_mark();
  if (ended_) return kEnd;
  if (position_ == size_) fill();
  // Tested again because fill sets ended_ when the file has no more bytes.
  if (ended_) return kEnd;
  const int byte = block_[position_];
  if (byte == kCtrlZ) {
    // The byte is not consumed, but ended_ stays set, so nothing behind it is delivered.
    ended_ = true;
    return kEnd;
  }
  return byte;
}

int FileCharSource::peek() {
  const int byte = peek_byte();
  return byte == kCarriageReturn || byte == kLineFeed ? kLineEnd : byte;
}

void FileCharSource::advance() {
  const int byte = peek_byte();
  if (byte == kEnd) return;
  ++position_;
  // Asks for the raw byte, as peek would show CR and LF alike. The call may load the next block,
  // so a pair split between two blocks still counts as one line end.
  if (byte == kCarriageReturn && peek_byte() == kLineFeed) ++position_;
}

int ConsoleCharSource::peek() {
  if (!line_loaded_) {
    line_ = console_.read_line();
    position_ = 0;
    line_loaded_ = true;
  }
  if (position_ == line_.size()) return kLineEnd;
  return static_cast<unsigned char>(line_[position_]);
}

void ConsoleCharSource::advance() {
  if (!line_loaded_) return;
  if (position_ == line_.size()) {
    line_loaded_ = false;  // the line end is consumed without asking for the next line
  } else {
    ++position_;
  }
}

void ValueReader::advance() {
  if (source_.peek() == CharSource::kLineEnd) ++line_;
  source_.advance();
}

void ValueReader::skip_rest_of_line() {
  for (;;) {
    const int c = source_.peek();
    if (c == CharSource::kEnd) return;
    advance();
    if (c == CharSource::kLineEnd) return;
  }
}

bool ValueReader::next_word(std::size_t counted_chars) {
  word_.clear();
  for (;;) {
    const int c = source_.peek();
    // Must come before the skipping below: kEnd is also under the separator limit and advance
    // consumes nothing at the end, so the loop would not stop.
    if (c == CharSource::kEnd) return false;
    if (c > kLastSeparator) break;
    advance();  // blanks, control characters and line ends before the word
  }
  // Kept apart from line_, which skip_rest_of_line moves on before a caller can ask where a
  // malformed word stood.
  word_line_ = line_;
  for (int c = source_.peek(); c > kLastSeparator; c = source_.peek()) {
    if (word_.size() < counted_chars) word_ += static_cast<char>(c);
    advance();
  }
  return true;
}

std::optional<long double> ValueReader::read_real() {
  std::optional<long double> value = 0.0L;
  ended_before_value_ = !next_word(kRealWordChars);
  if (!ended_before_value_) value = parse_real_word(word_);
  skip_rest_of_line();
  return value;
}

std::optional<float> ValueReader::read_single() {
  std::optional<float> value = 0.0f;
  ended_before_value_ = !next_word(kRealWordChars);
  if (!ended_before_value_) value = parse_single_word(word_);
  skip_rest_of_line();
  return value;
}

std::optional<std::int64_t> ValueReader::read_integer() {
  std::optional<std::int64_t> value = 0;
  ended_before_value_ = !next_word(kIntegerWordChars);
  if (!ended_before_value_) value = parse_integer_word(word_);
  skip_rest_of_line();
  return value;
}

std::string ValueReader::read_text(std::size_t max_chars) {
  ended_before_value_ = source_.peek() == CharSource::kEnd;
  std::string text;
  // kLineEnd and kEnd are both negative, so one test stops at either, while blanks and control
  // characters go into the text.
  for (int c = source_.peek(); c >= 0; c = source_.peek()) {
    if (text.size() == max_chars) break;
    text += static_cast<char>(c);
    advance();
  }
  skip_rest_of_line();
  return text;
}
