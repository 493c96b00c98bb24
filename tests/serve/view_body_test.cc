// The body of a saved view: a flat JSON object of strings within its size, the job's name
// checked as in a path, and the bounds read as the dialogue reads them.
#include "serve/view_body.h"

#include <gtest/gtest.h>

#include <string>

#include "serve/flat_json.h"
#include "serve/job_name_check.h"

namespace {

using namespace serve;

// Used both as the plain reading that other layouts are compared with and as the valid core that
// the size test pads with blanks.
const std::string kBody =
    R"({"job": "sample", "amin": "3.1", "amax": "3.2", "bmin": "3.6", "bmax": "3.675"})";

// The job goes in as raw JSON, so callers bring the quotes and escapes themselves. The four bounds
// are valid, which leaves the job alone to decide the outcome.
std::string body_with_job(const std::string& job_json) {
  return R"({"job": )" + job_json + R"(, "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})";
}

TEST(ViewBody, TheFiveFieldsInAnyOrderAndLayout) {
  const ParsedViewBody parsed = parse_view_body(kBody);
  // Checked with ASSERT because std::get throws when the variant holds another alternative.
  ASSERT_TRUE(std::holds_alternative<ViewRequest>(parsed));
  const ViewRequest& view = std::get<ViewRequest>(parsed);
  EXPECT_EQ(view.job, "sample");
  // Compared exactly with long double literals: where long double is wider than double, a bound
  // rounded to double on the way would not equal 3.1L.
  EXPECT_EQ(view.view.amin.value, 3.1L);
  EXPECT_EQ(view.view.amin.text, "3.1");
  EXPECT_EQ(view.view.amax.value, 3.2L);
  EXPECT_EQ(view.view.bmin.value, 3.6L);
  EXPECT_EQ(view.view.bmax.value, 3.675L);

  const std::string same[] = {
      R"({"bmax":"3.675","bmin":"3.6","amax":"3.2","amin":"3.1","job":"sample"})",
      " \r\n\t{ \"job\" : \"sample\" ,\n \"amin\":\"3.1\",\"amax\":\"3.2\",\"bmin\":\"3.6\","
      "\"bmax\":\"3.675\" }\n",
      R"({"\u006aob": "s\u0061mple", "amin": "3.1", "amax": "3.2", "bmin": "3.6", "bmax": "3.675"})",
      R"({"job": "sample", "amin": " 3.1 ", "amax": "3.2", "bmin": "3.6e0", "bmax": "3.675",
          "zoom": "2", "note": "{\"job\": \"other\"}"})",
  };
  for (const std::string& body : same) {
    SCOPED_TRACE(body);
    const ParsedViewBody other = parse_view_body(body);
    ASSERT_TRUE(std::holds_alternative<ViewRequest>(other));
    EXPECT_EQ(std::get<ViewRequest>(other).job, "sample");
    // Only the values are compared here, since the rows spell the bounds differently, as in " 3.1
    // " and "3.6e0".
    EXPECT_EQ(std::get<ViewRequest>(other).view.amin.value, 3.1L);
    EXPECT_EQ(std::get<ViewRequest>(other).view.bmin.value, 3.6L);
  }
}

TEST(ViewBody, EscapesGiveUtf8) {
  // An empty name marks a row expected to end as NotFound. The surrogate pair d83d de00 joins to
  // 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, four bytes in UTF-8. The expected text of the first
  // row is split before its "e", which would otherwise be read as a further digit of the \x9F
  // escape.
  const std::pair<std::string, std::string> names[] = {
      {R"("Gr\u00fc\u00DFe")",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
      {R"("\u65e5")", "\xE6\x97\xA5"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("a\/b\\c")", ""},  // '/' and '\' refused as names, below
      {"\"raw \xC3\xBC\"", "raw \xC3\xBC"},
  };
  for (const auto& [json, name] : names) {
    SCOPED_TRACE(json);
    const ParsedViewBody parsed = parse_view_body(body_with_job(json));
    if (name.empty()) {
      EXPECT_TRUE(std::holds_alternative<NotFound>(parsed));
    } else {
      ASSERT_TRUE(std::holds_alternative<ViewRequest>(parsed));
      EXPECT_EQ(std::get<ViewRequest>(parsed).job, name);
    }
  }
}

TEST(ViewBody, NamesNeverServedAreNotFound) {
  for (const char* job :
       {R"("")", R"("..")", R"("\u002e\u002e")", R"("../sample")", R"("..\\sample")", R"("a/b")",
        R"("/etc/passwd")", R"(".hidden")", R"("-h")", R"("a\u0000b")", R"("a\nb")",
        R"("a\u007fb")", R"("\u0085")", "\"\xC0\xAE\xC0\xAE\"", "\"\xFF\""}) {
    SCOPED_TRACE(job);
    EXPECT_TRUE(std::holds_alternative<NotFound>(parse_view_body(body_with_job(job))));
  }
  // The limit counts as allowed: a name of exactly kMaxServedJobNameBytes is accepted, and one
  // more 'a' makes it NotFound.
  const std::string longest(kMaxServedJobNameBytes, 'a');
  EXPECT_TRUE(
      std::holds_alternative<ViewRequest>(parse_view_body(body_with_job('"' + longest + '"'))));
  EXPECT_TRUE(
      std::holds_alternative<NotFound>(parse_view_body(body_with_job('"' + longest + "a\""))));
}

TEST(ViewBody, MalformedBodiesAreBadRequests) {
  const std::string bodies[] = {
      "",
      " ",
      "null",
      "[]",
      R"(["job", "sample"])",
      "{",
      "}",
      "{}",
      R"({"job": "sample"})",  // no bounds
      R"({"job": "sample", "amin": "1", "amax": "2", "bmin": "3"})",
      R"({"amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",  // no job
      R"({"job": 1, "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "s", "amin": 1, "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "s", "amin": null, "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4", "x": {}})",
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4", "x": ["a"]})",
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4",})",
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"} x)",
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"}{})",
      R"({"job": "s" "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job" "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({'job': 's', 'amin': '1', 'amax': '2', 'bmin': '3', 'bmax': '4'})",
      R"({job: "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      // duplicated keys, also through an escape
      R"({"job": "s", "job": "t", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4", "amin": "1"})",
      R"({"job": "s", "\u006aob": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      // strings: escapes, raw control characters, surrogates, ends
      R"({"job": "s\x", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "s\u12", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "s\u12G4", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "\ud83d", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "\ud83dx", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "\ud83d\u0041", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "\ude00", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      "{\"job\": \"a\nb\", \"amin\": \"1\", \"amax\": \"2\", \"bmin\": \"3\", \"bmax\": \"4\"}",
      std::string("{\"job\": \"a") + '\0' +
          "b\", \"amin\": \"1\", \"amax\": \"2\", \"bmin\": \"3\", \"bmax\": \"4\"}",
      R"({"job": "s, "amin": "1", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4)",
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4\)",
      "\xEF\xBB\xBF{\"job\": \"s\", \"amin\": \"1\", \"amax\": \"2\", \"bmin\": \"3\", \"bmax\": "
      "\"4\"}",
      // bounds the dialogue would ask again for
      R"({"job": "s", "amin": "", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "s", "amin": "  ", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "s", "amin": "x1", "amax": "2", "bmin": "3", "bmax": "4"})",
      R"({"job": "s", "amin": "1", "amax": "1e99999", "bmin": "3", "bmax": "4"})",
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "NaN", "bmax": "4"})",
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "Infinity"})",
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "0x4"})",
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4,5"})",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    const ParsedViewBody parsed = parse_view_body(body);
    EXPECT_TRUE(std::holds_alternative<BadRequest>(parsed));
  }
  // The repeated key comes last, when all five fields have already been read, so the reader may
  // not stop once it has them. The reason has to name the key.
  const ParsedViewBody twice = parse_view_body(
      R"({"job": "s", "amin": "1", "amax": "2", "bmin": "3", "bmax": "4", "job": "t"})");
  // std::get_if gives null for another alternative, and the ASSERT ends the test before the reason
  // is read through it.
  const auto* duplicate = std::get_if<BadRequest>(&twice);
  ASSERT_NE(duplicate, nullptr);
  EXPECT_NE(duplicate->reason.find("job"), std::string::npos) << duplicate->reason;
}

TEST(ViewBody, SizeLimit) {
  std::string largest = kBody;
  // Blanks go in just behind the '{', where JSON allows them, so the body stays valid while it
  // grows to exactly the limit. This needs a limit no smaller than kBody, or the unsigned
  // subtraction would wrap.
  largest.insert(1, kMaxViewBodyBytes - kBody.size(), ' ');
  ASSERT_EQ(largest.size(), kMaxViewBodyBytes);
  EXPECT_TRUE(std::holds_alternative<ViewRequest>(parse_view_body(largest)));
  // One more blank leaves the JSON valid, so the size alone causes the refusal.
  EXPECT_TRUE(std::holds_alternative<PayloadTooLarge>(parse_view_body(largest + " ")));
  // Over the limit nothing is read, malformed or not.
  EXPECT_TRUE(std::holds_alternative<PayloadTooLarge>(
      parse_view_body(std::string(kMaxViewBodyBytes + 1, '{'))));
  // A short blank body is a bad request in the test above; at 1,048,576 blanks the size decides
  // first.
  EXPECT_TRUE(std::holds_alternative<PayloadTooLarge>(parse_view_body(std::string(1 << 20, ' '))));
}

TEST(FlatJson, KeysAndValuesInTheirOrder) {
  // The reader returns nullopt on success and fills the fields as pairs in the order of the text,
  // not sorted by key. An empty key and an empty value are both allowed.
  JsonFields fields;
  ASSERT_EQ(read_flat_json_object(R"({"b": "2", "a": "", "": "\"\t\b\f\r\n"})", fields),
            std::nullopt);
  const JsonFields expected = {{"b", "2"}, {"a", ""}, {"", "\"\t\b\f\r\n"}};
  EXPECT_EQ(fields, expected);
  // The same fields object is passed again on purpose: the pairs of the earlier call must be gone,
  // not added to.
  ASSERT_EQ(read_flat_json_object(" {} ", fields), std::nullopt);
  EXPECT_TRUE(fields.empty());
  ASSERT_EQ(read_flat_json_object(R"({"k": "\u0000"})", fields), std::nullopt);
  // The value is one NUL byte, not an empty string, so the expected text gives its length.
  EXPECT_EQ(fields.at(0).second, std::string(1, '\0'));
  // A second object after the first and a comma without a pair are both reported as errors; what
  // the fields hold then is not checked.
  EXPECT_NE(read_flat_json_object("{} {}", fields), std::nullopt);
  EXPECT_NE(read_flat_json_object("{,}", fields), std::nullopt);
}

}  // namespace
