// Reading the values of a parameter record, by the same rules from a file's bytes and from
// the lines typed at the console: numbers as words, texts up to the line end, and the rest
// of a value's line skipped after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/console.h"
#include "platform/os/files.h"

// Characters one at a time, with line ends already recognised.
class CharSource {
 public:
  static constexpr int kEnd = -1;
  static constexpr int kLineEnd = -2;

  virtual ~CharSource() = default;
  // The next character (0 to 255), kLineEnd or kEnd, without consuming it.
  virtual int peek() = 0;
  // Consumes what peek returned; nothing at the end.
  virtual void advance() = 0;
};

// A file's bytes: CR ends a line and takes a directly following LF with it, and a lone LF ends
// a line too, so files saved by editors that write LF line ends read as they look. A UTF-8
// byte-order mark at the very start is skipped. The input ends at the physical end or at the
// first Ctrl-Z.
class FileCharSource : public CharSource {
 public:
  static constexpr std::size_t kBlockBytes = 512;

  explicit FileCharSource(platform::RawFile& file) : file_(file) {}
  int peek() override;
  void advance() override;

 private:
  int peek_byte();
  void fill();
  void skip_byte_order_mark();

  platform::RawFile& file_;
  unsigned char block_[kBlockBytes] = {};
  std::size_t size_ = 0;
  std::size_t position_ = 0;
  bool ended_ = false;
  bool started_ = false;
};

// Lines typed at the console, each followed by its line end. A new line is asked for only
// when a character beyond the previous line end is needed, so a value never waits for more
// typing than it needs. The console has no end.
class ConsoleCharSource : public CharSource {
 public:
  explicit ConsoleCharSource(platform::Console& console) : console_(console) {}
  int peek() override;
  void advance() override;

 private:
  platform::Console& console_;
  std::string line_;
  std::size_t position_ = 0;
  bool line_loaded_ = false;
};

class ValueReader {
 public:
  explicit ValueReader(CharSource& source) : source_(source) {}

  // Each reads one value and then skips the rest of its line, its line end included.
  // A number whose word the input's end forestalls is 0; a malformed word gives nullopt.
  std::optional<long double> read_real();
  // A real, further taken to the nearest single value (nullopt beyond the single range).
  std::optional<float> read_single();
  std::optional<std::int64_t> read_integer();
  // The characters up to the line end, at most max_chars of them, blanks included.
  std::string read_text(std::size_t max_chars);

  // The counted part of the latest number's word and the line it stood on, from 1.
  const std::string& word() const { return word_; }
  int word_line() const { return word_line_; }
  // Whether the input ended before the latest value: before a number's word, or at once for a
  // text (an empty line is an empty text, not a missing one).
  bool ended_before_value() const { return ended_before_value_; }
  // The line the reading has come to, from 1.
  int line() const { return line_; }

 private:
  // Skips separators and takes the next word; false when the input ends first.
  bool next_word(std::size_t counted_chars);
  void advance();
  void skip_rest_of_line();

  CharSource& source_;
  int line_ = 1;
  std::string word_;
  int word_line_ = 0;
  bool ended_before_value_ = false;
};
