// The job names a request may name: those whose files lie whole in the served folder, and no
// name that reaches another folder, a hidden file, a tool's option or a cut file name.
#include "serve/job_name_check.h"

#include <gtest/gtest.h>

#include <string>

#include "job_files/job_files.h"

namespace {

using serve::acceptable_job_name;
using serve::kMaxServedJobNameBytes;

TEST(JobNameCheck, NamesOfJobsInTheFolderAreTaken) {
  const std::string names[] = {"sample",
                               "sample-1",
                               "OLDJOB",
                               "a b",
                               "x.dta",
                               "v1.2",
                               "~tilde",
                               "a-",
                               "a.",
                               "100%",
                               "%2e%2e",
                               "Gr\xC3\xBC\xC3\x9F"
                               "e",
                               "\xE6\x97\xA5",
                               "\xF0\x9F\x98\x80",
                               "\xEF\xBF\xBD",
                               std::string(kMaxServedJobNameBytes, 'a')};
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_TRUE(acceptable_job_name(name));
    // The parameter file is the name and .dta, in the served folder itself.
    EXPECT_EQ(job_file_names(name).parameter_file, name + ".dta");
    EXPECT_EQ(job_file_names(name).picture_file, name + ".pcx");
  }
}

TEST(JobNameCheck, NamesThatLeaveTheFolderOrHideAreRefused) {
  const std::string names[] = {
      "", ".", "..", "../x", "a/../b", "a/b", "/etc/passwd", "a\\b", "..\\x", "a..b", ".hidden",
      ".x.lock", "-h", "--help", std::string("a\0b", 3), std::string(1, '\0'),
      // longer than the file layer holds with ".dta": it would be cut onto another name
      std::string(kMaxServedJobNameBytes + 1, 'a'), std::string(300, 'b')};
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_FALSE(acceptable_job_name(name));
  }
}

TEST(JobNameCheck, EveryControlByteIsRefusedAnywhereInTheName) {
  for (int byte = 0; byte < 0x20; ++byte) {
    for (const std::string& place : {std::string("#ab"), std::string("a#b"), std::string("ab#")}) {
      std::string name = place;
      name[name.find('#')] = static_cast<char>(byte);
      EXPECT_FALSE(acceptable_job_name(name)) << testing::PrintToString(name);
    }
  }
  EXPECT_FALSE(acceptable_job_name("a\x7F"));
  EXPECT_FALSE(acceptable_job_name("a\xC2\x85"));  // NEL, a C1 control in UTF-8
  EXPECT_FALSE(acceptable_job_name("a\xC2\x9F"));
  EXPECT_TRUE(acceptable_job_name("a\xC2\xA0"));  // the first code point past them
}

TEST(JobNameCheck, MalformedUtf8IsRefused) {
  const std::string names[] = {
      "\xC0\xAE\xC0\xAE",  // overlong '.' '.'
      "a\xC0\xAF"
      "b",                 // overlong '/'
      "\xE0\x80\xAE",      // three-byte overlong '.'
      "\xF0\x80\x80\xAF",  // four-byte overlong '/'
      "\xC1\xBF",          // overlong DEL
      "\xE0\x9F\xBF",      // overlong U+07FF
      "\xF0\x8F\xBF\xBF",  // overlong U+FFFF
      "\x80"
      "abc",               // continuation byte without a lead
      "abc\xC3",           // cut short
      "\xE6\x97",          // cut short
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xF5\x80\x80\x80",
      "\xFF",
      "\xFE",
      "\xC3(",  // lead followed by an ASCII byte
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_FALSE(acceptable_job_name(name));
  }
}

}  // namespace
