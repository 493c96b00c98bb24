/*
 * Reads one JSON object whose values are all strings into key and value pairs, in the order of the
 * text. A cursor moves forward over the text, each reader says by its result whether it found what
 * it needed, and the first failure ends the parse with a message. Numbers, nested objects and
 * arrays are refused, because a value must open with a quote.
 */
#include "serve/flat_json.h"

#include <algorithm>

namespace serve {
namespace {

// Holds a view only, so the text must outlive it. Every step keeps position_ at or below the
// text's size, which the substr call and the subtraction in read_hex4 rely on.
class JsonText {
 public:
  explicit JsonText(std::string_view text) : text_(text) {}

  void skip_blanks() {
    while (position_ < text_.size() && is_blank(text_[position_])) ++position_;
  }
  // Takes c (after blanks) when it comes next.
  bool take(char c) {
    skip_blanks();
    // A mismatch leaves the cursor on the unmatched character, so the caller can try another one
    // there, as it does with ',' and then '}'.
    if (position_ == text_.size() || text_[position_] != c) return false;
    ++position_;
    return true;
  }
  bool at_end() {
    skip_blanks();
    return position_ == text_.size();
  }
  // A string, its quotes included, unescaped into out.
  bool read_string(std::string& out) {
    out.clear();
    if (!take('"')) return false;
    while (position_ < text_.size()) {
      const char c = text_[position_++];
      if (c == '"') return true;
      // Control characters must come escaped. Without the cast, bytes of UTF-8 text would be
      // negative where char is signed, and be refused here.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
      } else if (!read_escape(out)) {
        return false;
      }
    }
    // The text ended before the closing quote; out holds what was read so far.
    return false;
  }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  bool read_escape(std::string& out) {
    if (position_ == text_.size()) return false;
    const char c = text_[position_++];
    // The two strings run in parallel: 'n' is at index 5 in the first, the line feed at index 5 in
    // the second.
    constexpr std::string_view kEscaped = "\"\\/bfnrt";
    constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
    if (const std::size_t i = kEscaped.find(c); i != std::string_view::npos) {
      out += kMeant[i];
      return true;
    }
    if (c != 'u') return false;
    auto unit = read_hex4();
    if (!unit) return false;
    char32_t point = *unit;
    // A low surrogate is valid only as the second half of a pair, which is read below.
    if (point >= 0xDC00 && point <= 0xDFFF) return false;
    if (point >= 0xD800 && point <= 0xDBFF) {
      if (text_.substr(position_, 2) != "\\u") return false;
      position_ += 2;
      const auto low = read_hex4();
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
      // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      point = 0x10000 + ((point - 0xD800) << 10) + (*low - 0xDC00);
    }
    append_utf8(point, out);
    return true;
  }

  std::optional<char32_t> read_hex4() {
    if (text_.size() - position_ < 4) return std::nullopt;
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[position_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
  }

  // Each byte after the first carries six bits: 0xE9 becomes C3 A9.
  static void append_utf8(char32_t point, std::string& out) {
    const auto put = [&](char32_t bits) { out += static_cast<char>(bits); };
    if (point < 0x80) {
      put(point);
    } else if (point < 0x800) {
      put(0xC0 | (point >> 6));
      put(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      put(0xE0 | (point >> 12));
      put(0x80 | ((point >> 6) & 0x3F));
      put(0x80 | (point & 0x3F));
    } else {
      put(0xF0 | (point >> 18));
      put(0x80 | ((point >> 12) & 0x3F));
      put(0x80 | ((point >> 6) & 0x3F));
      put(0x80 | (point & 0x3F));
    }
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

// No value means success, otherwise the result is the message. After a failure fields may still
// hold the pairs read before it.
std::optional<std::string> read_flat_json_object(std::string_view text, JsonFields& fields) {
  fields.clear();
  JsonText json(text);
  if (!json.take('{')) return "a JSON object is needed";
  // The empty object is handled apart because the loop insists on a key, which also refuses a
  // comma before the closing brace.
  if (json.take('}'))
    return json.at_end() ? std::nullopt : std::optional<std::string>("text after the object");
  do {
    std::string key;
    std::string value;
    if (!json.read_string(key)) return "a key in quotes is needed";
    if (!json.take(':')) return "':' is needed after a key";
    if (!json.read_string(value)) return "each value must be a string";
    const auto same_key = [&](const auto& field) { return field.first == key; };
    if (std::any_of(fields.begin(), fields.end(), same_key))
      return "the key " + key + " stands twice";
    fields.emplace_back(std::move(key), std::move(value));
  } while (json.take(','));
  if (!json.take('}')) return "',' or '}' is needed";
  if (!json.at_end()) return "text after the object";
  return std::nullopt;
}

}  // namespace serve
