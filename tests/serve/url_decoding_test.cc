// Percent-escapes undone once, '+' a blank only where asked, and malformed escapes refused.
#include "serve/url_decoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using serve::PlusSign;
using serve::url_decode;

TEST(UrlDecoding, EscapesAndPlusSigns) {
  struct Case {
    std::string text;
    PlusSign plus;
    std::string decoded;
  };
  // "%2525" gives "%25" because the '%' that comes out of an escape is not looked at again. The
  // "%00" row states its length of 3, since a string built from the bare literal would end at the
  // NUL.
  const Case cases[] = {
      {"sample", PlusSign::kPlus, "sample"},   {"", PlusSign::kPlus, ""},
      {"%41%62c", PlusSign::kPlus, "Abc"},     {"%4a%4A", PlusSign::kPlus, "JJ"},
      {"a%2Fb", PlusSign::kPlus, "a/b"},       {"%2e%2E", PlusSign::kPlus, ".."},
      {"%252e", PlusSign::kPlus, "%2e"},  // decoded once only
      {"%2525", PlusSign::kPlus, "%25"},       {"a%00b", PlusSign::kPlus, std::string("a\0b", 3)},
      {"a+b", PlusSign::kPlus, "a+b"},         {"a+b", PlusSign::kBlank, "a b"},
      {"%2B", PlusSign::kBlank, "+"},          {"%20+", PlusSign::kBlank, "  "},
      {"%C0%AE", PlusSign::kPlus, "\xC0\xAE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto decoded = url_decode(c.text, c.plus);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, c.decoded);
  }
}

TEST(UrlDecoding, MalformedEscapesAreRefused) {
  // Two hex digits must follow each '%' at once. Blanks, signs and "0x", which strtol would take
  // in base 16, are refused, whatever '+' stands for.
  for (const char* text :
       {"%", "a%", "%4", "a%4", "%G1", "%1G", "%%41", "% 41", "%-1", "%+1", "%0x", "ok%2"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(url_decode(text, PlusSign::kPlus).has_value());
    EXPECT_FALSE(url_decode(text, PlusSign::kBlank).has_value());
  }
}

TEST(UrlDecoding, EveryByteInEitherCaseOfHexDigits) {
  for (int byte = 0; byte < 256; ++byte) {
    char upper[8];
    char lower[8];
    // "%%" prints the '%' itself and "%02X" two digits, so byte 10 gives "x%0Ay": five characters
    // and the NUL, within the 8 bytes.
    std::snprintf(upper, sizeof upper, "x%%%02Xy", byte);
    std::snprintf(lower, sizeof lower, "x%%%02xy", byte);
    // Appended as a char, byte 0 lengthens the string like any other byte instead of ending it.
    const std::string expected = std::string("x") + static_cast<char>(byte) + "y";
    EXPECT_EQ(url_decode(upper), expected) << upper;
    EXPECT_EQ(url_decode(lower), expected) << lower;
  }
}

}  // namespace
