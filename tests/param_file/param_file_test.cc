/*
 * Checks that a FractalParams record and its nine-line text file turn into each other by the rules
 * of save_params and load_params, and that failures are reported in exact words. Most tests run
 * against a MemoryFileSystem, which takes the place of the disk while it is alive and keeps a log
 * of calls; the RealFiles tests make none and so reach the real disk. A failed call returns a
 * nonzero status and fills a FileFailure, whose text names the file and the reason. The example
 * file and example_params describe the same record and have to change together.
 */
#include "param_file/param_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "param_file/number_words.h"
#include "param_file/real_format.h"
#include "support/memory_file_system.h"
#include "support/params_printer.h"

namespace {

using testing_support::MemoryFileSystem;

// The nine lines are, in order, amin, amax, bmin, bmax, cur_x, cur_y, sequenz, growth_rate and
// iterations. Reals take a leading blank, 15 significant digits and a signed four-digit exponent;
// whole numbers and the sequence are written bare. The tests of cut files rely on this order and
// on there being one value to a line.
const char kExampleFile[] =
    " 2.50000000000000E+0000\r\n"
    " 3.40000000000000E+0000\r\n"
    " 3.40000000000000E+0000\r\n"
    " 4.00000000000000E+0000\r\n"
    "0\r\n"
    "137\r\n"
    "AB\r\n"
    " 5.00000000000000E-0001\r\n"
    "400\r\n";

// The record of kExampleFile. 3.4 has no exact binary form, but its 15 printed digits read back as
// the same long double, so the record can be compared with ==.
FractalParams example_params() {
  FractalParams params;
  params.amin = 2.5L;
  params.amax = 3.4L;
  params.bmin = 3.4L;
  params.bmax = 4.0L;
  params.cur_x = 0;
  params.cur_y = 137;
  params.sequenz = "AB";
  params.growth_rate = 0.5f;
  params.iterations = 400;
  return params;
}

// Loads the text through a file system that lives only for this call. The status goes out by
// reference and the record is returned even when loading fails, so a caller has to check the
// status itself.
FractalParams load_text(const std::string& contents, std::uint16_t& status) {
  MemoryFileSystem files;
  files.add_file("JOB.dta", contents);
  FractalParams params;
  status = load_params("JOB.dta", params);
  return params;
}

TEST(SaveParams, WritesTheExampleFileByteForByte) {
  MemoryFileSystem files;
  ASSERT_EQ(save_params("JOB.dta", example_params()), 0);
  EXPECT_EQ(files.contents("JOB.dta"), kExampleFile);
}

TEST(SaveParams, ReplacesAnExistingFileAndSyncsBeforeClosing) {
  MemoryFileSystem files;
  // The old contents are longer than the 142 bytes of the new file, so a save that did not cut the
  // file first would leave a tail of x behind.
  files.add_file("JOB.dta", std::string(500, 'x'));
  ASSERT_EQ(save_params("JOB.dta", example_params()), 0);
  EXPECT_EQ(files.contents("JOB.dta"), kExampleFile);
  // The sync has to come before the close, while the file is still open. Writes do not appear in
  // this log.
  const std::vector<std::string> expected_log = {"create JOB.dta", "sync JOB.dta", "close JOB.dta"};
  EXPECT_EQ(files.log(), expected_log);
}

TEST(ParamFile, RecordsComeBackUnchanged) {
  // Values at the edges of their types. The long doubles have at most 15 significant digits, as
  // many as the file holds; with more digits they would not come back equal.
  FractalParams extreme;
  extreme.amin = -0.0L;
  extreme.amax = 1.18973149535723e4932L;
  extreme.bmin = -3.36210314311210e-4932L;  // just above the smallest normal value
  extreme.bmax = 123456789012345e-300L;
  extreme.cur_x = 65535;
  extreme.cur_y = 480;
  extreme.sequenz = "ABBAABBAABBAABBAABBA";  // the full 20 characters
  extreme.growth_rate = 0.3f;
  extreme.iterations = 65535;

  FractalParams blanks = example_params();
  // Blanks at both ends of a sequence are data, so neither saving nor loading may trim them.
  blanks.sequenz = "  AB ";
  blanks.growth_rate = 1.17549435e-38f;

  FractalParams empty = example_params();
  // An empty sequence still takes up a line of its own; without it the growth rate would be read
  // as the sequence.
  empty.sequenz = "";
  empty.growth_rate = -3.40282347e38f;

  for (const FractalParams& written : {example_params(), extreme, blanks, empty}) {
    MemoryFileSystem files;
    ASSERT_EQ(save_params("JOB.dta", written), 0);
    FractalParams read;
    ASSERT_EQ(load_params("JOB.dta", read), 0) << files.contents("JOB.dta");
    EXPECT_EQ(read, written) << files.contents("JOB.dta");
    // amin is -0.0 in the extreme record, and == would accept 0.0 in its place.
    EXPECT_EQ(std::signbit(read.amin), std::signbit(written.amin));
  }
}

// A long double holds more digits than the 15 the file keeps, so the first save rounds. 1/3 comes
// back as the value nearest to 3.33333333333333E-0001, which differs from the one written, while
// 3.4 needs only two digits and is unchanged.
TEST(ParamFile, LongRealsComeBackAsWritten) {
  FractalParams written = example_params();
  written.amin = 1.0L / 3.0L;
  written.bmax = std::sqrt(2.0L);
  MemoryFileSystem files;
  ASSERT_EQ(save_params("JOB.dta", written), 0);
  FractalParams read;
  ASSERT_EQ(load_params("JOB.dta", read), 0);
  EXPECT_EQ(read.amin, *parse_real_word("3.33333333333333E-0001"));
  EXPECT_EQ(read.bmax, *parse_real_word("1.41421356237310E+0000"));
  EXPECT_NE(read.amin, written.amin);
  EXPECT_EQ(read.amax, written.amax);
}

// One file to load without error; what describes the rule it tests and is printed when the case
// fails.
struct LoadCase {
  const char* what;
  std::string contents;
  FractalParams expected;
};

// Takes the values in the order of the file's lines. The braces fill the fields in the order
// FractalParams declares them, so reordering that type would put values in the wrong fields.
FractalParams record(long double amin, long double amax, long double bmin, long double bmax,
                     std::uint16_t cur_x, std::uint16_t cur_y, std::string sequenz,
                     float growth_rate, std::uint16_t iterations) {
  return {amin, amax, bmin, bmax, cur_x, cur_y, std::move(sequenz), growth_rate, iterations};
}

TEST(LoadParams, FollowsTheReadingRules) {
  // A number is found by skipping blanks, control characters and line ends; whatever follows it on
  // its line is dropped. So in "1 2", "3 x" the 2 is lost and amax becomes 3. The sequence instead
  // takes its line as it stands, which is why an empty line there is a value and elsewhere is
  // skipped. The length limits cut a word before it is parsed: 31 zeros and a 7 fill the 32
  // characters of an integer, so the ".5e!" behind them does no harm.
  const LoadCase cases[] = {
      {"the example file", kExampleFile, example_params()},
      {"an empty line before a number moves every later value down",
       "1\r\n\r\n2\r\n3\r\n4\r\n5\r\n6\r\nAB\r\n7\r\n8\r\n", record(1, 2, 3, 4, 5, 6, "AB", 7, 8)},
      {"no line end after the ninth value", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nAB\r\n7\r\n8",
       record(1, 2, 3, 4, 5, 6, "AB", 7, 8)},
      {"blanks before the end after the ninth value",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nAB\r\n7\r\n8\r\n \t", record(1, 2, 3, 4, 5, 6, "AB", 7, 8)},
      {"text after a number", "1 2\r\n3 x\r\n4\r\n5\r\n137 rows\r\n7\tseven\r\nAB\r\n.5 half\r\n9",
       record(1, 3, 4, 5, 137, 7, "AB", 0.5f, 9)},
      {"sixteen-bit fields keep the low bits",
       "1\r\n2\r\n3\r\n4\r\n70000\r\n-1\r\nA\r\n0\r\n$1FFFF",
       record(1, 2, 3, 4, 4464, 65535, "A", 0, 65535)},
      {"a long sequence gives its first 20 characters",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nABABABABABABABABABABBBBB\r\n0.3\r\n8\r\n",
       record(1, 2, 3, 4, 5, 6, "ABABABABABABABABABAB", 0.3f, 8)},
      {"leading blanks belong to the sequence",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n   B A\r\n1\r\n1\r\n",
       record(1, 2, 3, 4, 5, 6, "   B A", 1, 1)},
      {"LF line ends read as CR LF ones", "2.5\n3.4\n3.4\n4\n0\n137\nAB\n0.5\n400\n",
       example_params()},
      {"a lone LF ends the sequence", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nA\n0.5 B\r\n9\r\n",
       record(1, 2, 3, 4, 5, 6, "A", 0.5f, 9)},
      {"line ends of all three kinds mixed", "1\n2\r3\r\n4\n\n5\r6\nBA\r\n7\n8",
       record(1, 2, 3, 4, 5, 6, "BA", 7, 8)},
      {"an empty LF line is an empty sequence", "1\n2\n3\n4\n5\n6\n\n7\n8\n",
       record(1, 2, 3, 4, 5, 6, "", 7, 8)},
      {"a byte-order mark at the start is skipped", "\xEF\xBB\xBF" + std::string(kExampleFile),
       example_params()},
      {"a byte-order mark before an LF file", "\xEF\xBB\xBF 1\n2\n3\n4\n5\n6\n  AB\n7\n8\n",
       record(1, 2, 3, 4, 5, 6, "  AB", 7, 8)},
      {"a byte-order mark before the sequence is part of it",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n\xEF\xBB\xBF"
       "AB\r\n7\r\n8\r\n",
       record(1, 2, 3, 4, 5, 6,
              "\xEF\xBB\xBF"
              "AB",
              7, 8)},
      {"CR alone ends a line", "1\r2\r3\r4\r5\r6\rAB\r8\r9\r",
       record(1, 2, 3, 4, 5, 6, "AB", 8, 9)},
      {"LF after CR is not part of the sequence", "1\r2\r3\r4\r5\r6\r\nAB\r\n8\r\n9",
       record(1, 2, 3, 4, 5, 6, "AB", 8, 9)},
      {"Ctrl-Z ends the file after the ninth value",
       std::string(kExampleFile) + "\x1a"
                                   "1.5x\r\n",
       example_params()},
      {"Ctrl-Z ends the file behind the ninth value's word",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nAB\r\n7\r\n8\x1a"
       "9\r\n",
       record(1, 2, 3, 4, 5, 6, "AB", 7, 8)},
      {"an empty sequence line", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n\r\n7\r\n8\r\n",
       record(1, 2, 3, 4, 5, 6, "", 7, 8)},
      {"control characters separate words",
       "\t\x01 1\r\n\x1f"
       "2\r\n3\r\n4\r\n5\r\n6\r\nAB\r\n7\r\n8\r\n",
       record(1, 2, 3, 4, 5, 6, "AB", 7, 8)},
      {"only 64 characters of a real count",
       "1" + std::string(63, '0') + "xyz\r\n2\r\n3\r\n4\r\n5\r\n6\r\nAB\r\n7\r\n8\r\n",
       record(1e63L, 2, 3, 4, 5, 6, "AB", 7, 8)},
      {"only 32 characters of an integer count",
       "1\r\n2\r\n3\r\n4\r\n" + std::string(31, '0') + "7.5e!\r\n6\r\nAB\r\n7\r\n8\r\n",
       record(1, 2, 3, 4, 7, 6, "AB", 7, 8)},
      {"lines after the ninth are never read", std::string(kExampleFile) + "garbage\r\n1.5x\r\n",
       example_params()},
  };
  for (const LoadCase& c : cases) {
    std::uint16_t status = 1;
    const FractalParams read = load_text(c.contents, status);
    EXPECT_EQ(status, 0) << c.what;
    EXPECT_EQ(read, c.expected) << c.what;
  }
}

TEST(LoadParams, ALineEndSplitBetweenTwoBlocksIsOneLineEnd) {
  // The CR before the sequence is the last byte of a 512-byte block and its LF the first of
  // the next: the LF belongs to the line end, not to the sequence.
  std::string contents = "1\r\n2\r\n3\r\n4\r\n5\r\n";
  // The five lines so far take 15 bytes, so 495 blanks put the 6 at offset 510, its CR at 511 and
  // the LF at 512. If that LF counted as a line end of its own, the sequence would be empty and BA
  // would be read as the growth rate.
  contents += std::string(511 - contents.size() - 1, ' ') + "6\r\nBA\r\n7\r\n8\r\n";
  // Guards the layout: after an edit that shifts the bytes, the test would otherwise pass without
  // a split line end.
  ASSERT_EQ(contents.substr(511, 2), "\r\n");
  std::uint16_t status = 1;
  const FractalParams read = load_text(contents, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read, record(1, 2, 3, 4, 5, 6, "BA", 7, 8));
}

// A file that ends before its ninth value is damaged: a save cut off, an emptied file. Read as
// zeros it would run as a job and overwrite the picture beside it with black.
TEST(LoadParams, AFileThatEndsBeforeItsNinthValueIsRefusedNamingTheLine) {
  const std::string eight_lines = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nAB\r\n0.5\r\n";
  struct Case {
    std::string contents;
    std::string error;
  };
  const Case cases[] = {
      {"", "JOB.dta: ends on line 1, before amin"},
      {"\xEF\xBB\xBF", "JOB.dta: ends on line 1, before amin"},
      {" \r\n\t\r\n", "JOB.dta: ends on line 3, before amin"},
      {"1\r\n2\r\n", "JOB.dta: ends on line 3, before bmin"},
      {"1\r\n2", "JOB.dta: ends on line 2, before bmin"},
      {"1\r\n2\r\n3\r\n4\r\n", "JOB.dta: ends on line 5, before the next pixel's column"},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n", "JOB.dta: ends on line 6, before the next pixel's row"},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", "JOB.dta: ends on line 7, before the sequence"},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nBA", "JOB.dta: ends on line 7, before the growth rate"},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n\r\n", "JOB.dta: ends on line 8, before the growth rate"},
      {eight_lines, "JOB.dta: ends on line 9, before the iteration count"},
      {eight_lines + " \r\n", "JOB.dta: ends on line 10, before the iteration count"},
      {"1\n2\n3\n4\n5\n6\nAB\n0.5\n", "JOB.dta: ends on line 9, before the iteration count"},
      {"1\r2\r3\r4\r5\r6\rAB\r0.5\r", "JOB.dta: ends on line 9, before the iteration count"},
      {"1\r\n2\r\n3\x1a\r\n4\r\n5\r\n", "JOB.dta: ends on line 3, before bmax"},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nAB\x1a"
       "BA\r\n7\r\n8\r\n",
       "JOB.dta: ends on line 7, before the growth rate"},
      {eight_lines + "\x1a"
                     "400\r\n",
       "JOB.dta: ends on line 9, before the iteration count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.contents));
    MemoryFileSystem files;
    files.add_file("JOB.dta", c.contents);
    FractalParams read;
    platform::FileFailure failure;
    EXPECT_NE(load_params("JOB.dta", read, &failure), 0);
    EXPECT_EQ(failure.to_text(), c.error);
    // The file has to be closed on the failing path too.
    EXPECT_EQ(files.log().back(), "close JOB.dta");
  }
}

// The example file cut after every one of its bytes, against a model of its lines: a cut before
// the ninth value's word is refused, naming the line it falls on and the value it keeps out (or,
// inside a real's exponent, the word it leaves malformed); a cut inside the ninth value's word
// cannot be told from a shorter number and is read.
TEST(LoadParams, EveryCutOfTheExampleFileBeforeItsNinthValueIsRefused) {
  // Indexed by the number of values already present, so names[values] is the first one missing:
  // with two values read it is bmin.
  const char* const names[] = {"amin",
                               "amax",
                               "bmin",
                               "bmax",
                               "the next pixel's column",
                               "the next pixel's row",
                               "the sequence",
                               "the growth rate",
                               "the iteration count"};
  const std::string whole = kExampleFile;
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    const std::string cut = whole.substr(0, size);
    SCOPED_TRACE(::testing::PrintToString(cut));
    // Counting CR rather than LF makes a cut between the two count as a finished line, since a CR
    // alone ends a line.
    const auto lines_ended = static_cast<std::size_t>(std::count(cut.begin(), cut.end(), '\r'));
    const std::size_t last_line_start = cut.find_last_of("\r\n") + 1;  // 0 when none
    const std::string last_line = cut.substr(last_line_start);
    const std::size_t word_start = last_line.find_first_not_of(' ');
    const std::size_t values =
        std::min<std::size_t>(lines_ended + (word_start != std::string::npos ? 1 : 0), 9);
    MemoryFileSystem files;
    files.add_file("JOB.dta", cut);
    FractalParams read;
    platform::FileFailure failure;
    const std::uint16_t status = load_params("JOB.dta", read, &failure);
    if (values >= 9) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(read.iterations, std::stoi(cut.substr(whole.rfind('\n', whole.size() - 2) + 1)));
      continue;
    }
    EXPECT_NE(status, 0);
    const std::string line = std::to_string(lines_ended + 1);
    // The bounds are values 1 to 4, the growth rate value 8.
    const bool cut_inside_a_real = word_start != std::string::npos && (values <= 4 || values == 8);
    // A shortened real is often still a number: "2.50" reads as 2.5, and the error is then the
    // next value missing. Only a cut behind the E or its sign leaves a word such as
    // "2.50000000000000E+" that does not parse. Shortened whole numbers and sequences stay
    // readable, so they are not looked at here.
    if (cut_inside_a_real && !parse_real_word(last_line.substr(word_start))) {
      EXPECT_EQ(failure.to_text(), "JOB.dta: line " + line + " holds the malformed word \"" +
                                       last_line.substr(word_start) + "\"");
    } else {
      EXPECT_EQ(failure.to_text(), "JOB.dta: ends on line " + line + ", before " + names[values]);
    }
  }
}

// One file whose load must stop at a malformed word, with the full error text expected.
struct MalformedCase {
  std::string contents;
  std::string error;
  FractalParams expected;  // the fields read before the failure, the failed one 0
};

TEST(LoadParams, MalformedNumbersFailWithTheLineAndTheWord) {
  // The line named is the one the word stands on, with skipped empty lines counted. The word is
  // shown as far as it was read, so 40 nines appear as 32, and escaped: a backslash is doubled and
  // bytes such as 7F are written in hex. A byte-order mark is skipped only when whole and at the
  // very start; elsewhere it is part of the word and spoils it. 1e39 would do for a bound but is
  // too large for the growth rate, a single value.
  const MalformedCase cases[] = {
      {"abc\r\n2\r\n", "JOB.dta: line 1 holds the malformed word \"abc\"",
       record(0, 0, 0, 0, 0, 0, "", 0, 0)},
      {"1\r\n2\r\n3\r\n4\r\n1.5x\r\n", "JOB.dta: line 5 holds the malformed word \"1.5x\"",
       record(1, 2, 3, 4, 0, 0, "", 0, 0)},
      {"1\r\n\r\n\r\n2\r\n3 4\r\n1e4999\r\n", "JOB.dta: line 6 holds the malformed word \"1e4999\"",
       record(1, 2, 3, 0, 0, 0, "", 0, 0)},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nAB\r\n1e39\r\n9\r\n",
       "JOB.dta: line 8 holds the malformed word \"1e39\"", record(1, 2, 3, 4, 5, 6, "AB", 0, 0)},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nAB\r\n0.5\r\n2147483648\r\n",
       "JOB.dta: line 9 holds the malformed word \"2147483648\"",
       record(1, 2, 3, 4, 5, 6, "AB", 0.5f, 0)},
      {"1\n2\nabc\n", "JOB.dta: line 3 holds the malformed word \"abc\"",
       record(1, 2, 0, 0, 0, 0, "", 0, 0)},
      {"1\r\n\xEF\xBB\xBF"
       "2\r\n",
       "JOB.dta: line 2 holds the malformed word \"\\xEF\\xBB\\xBF"
       "2\"",
       record(1, 0, 0, 0, 0, 0, "", 0, 0)},
      {"\xEF\xBB"
       "1\r\n",
       "JOB.dta: line 1 holds the malformed word \"\\xEF\\xBB"
       "1\"",
       record(0, 0, 0, 0, 0, 0, "", 0, 0)},
      {"1\r\n2\\x\x7F\r\n", "JOB.dta: line 2 holds the malformed word \"2\\\\x\\x7F\"",
       record(1, 0, 0, 0, 0, 0, "", 0, 0)},
      {"1\r\n2\r\n3\r\n4\r\n" + std::string(40, '9') + "\r\n",
       "JOB.dta: line 5 holds the malformed word \"" + std::string(32, '9') + "\"",
       record(1, 2, 3, 4, 0, 0, "", 0, 0)},
  };
  for (const MalformedCase& c : cases) {
    MemoryFileSystem files;
    files.add_file("JOB.dta", c.contents);
    FractalParams read = example_params();  // fields after the failure are left alone
    read.cur_x = read.cur_y = read.iterations = 0;
    read.sequenz.clear();
    read.growth_rate = 0;
    platform::FileFailure failure;
    EXPECT_NE(load_params("JOB.dta", read, &failure), 0) << c.error;
    EXPECT_EQ(failure.to_text(), c.error);
    // The first case shows that a failed field is set to 0, as amin held 2.5 before the load.
    // Bounds after the failure keep the example's values where expected has 0, so the record
    // cannot be compared as a whole.
    EXPECT_EQ(read.amin, c.expected.amin) << c.error;
    EXPECT_EQ(read.cur_x, c.expected.cur_x) << c.error;
    EXPECT_EQ(read.sequenz, c.expected.sequenz) << c.error;
    EXPECT_EQ(read.growth_rate, c.expected.growth_rate) << c.error;
    EXPECT_EQ(files.log().back(), "close JOB.dta");
  }
}

// A directory is refused when it is opened, not at the first read. Both calls share one
// FileFailure, so the second failure has to replace the text of the first.
TEST(LoadParams, AMissingFileFailsNamingTheReason) {
  MemoryFileSystem files;
  files.add_directory("DIR.dta");
  FractalParams params;
  platform::FileFailure failure;
  EXPECT_NE(load_params("JOB.dta", params, &failure), 0);
  EXPECT_EQ(failure.to_text(), "JOB.dta: cannot open: No such file or directory");
  EXPECT_NE(load_params("DIR.dta", params, &failure), 0);
  EXPECT_EQ(failure.to_text(), "DIR.dta: cannot open: Is a directory");
}

TEST(SaveParams, FailuresGiveNonzeroStatusAndTheReason) {
  {
    // The block ends this file system before the loop below sets up its own.
    MemoryFileSystem files;
    files.add_file("JOB.dta", "old");
    files.make_read_only("JOB.dta");
    platform::FileFailure failure;
    EXPECT_NE(save_params("JOB.dta", example_params(), &failure), 0);
    EXPECT_EQ(failure.to_text(), "JOB.dta: cannot create: Permission denied");
    // A save that cannot create its file must leave the old contents as they were.
    EXPECT_EQ(files.contents("JOB.dta"), "old");
  }
  // Moves the first failing write from the first to the ninth. This counts on a save making at
  // least nine writes: one that gathered its lines into a single write would succeed from the
  // second round on.
  for (int failing_write = 1; failing_write <= 9; ++failing_write) {
    MemoryFileSystem files;
    files.fail_writes_from(failing_write);
    platform::FileFailure failure;
    EXPECT_NE(save_params("JOB.dta", example_params(), &failure), 0) << failing_write;
    EXPECT_EQ(failure.to_text(), "JOB.dta: cannot write: No space left on device");
    EXPECT_EQ(files.log().back(), "close JOB.dta") << "the file is released";
  }
}

// Runs its tests on the real disk in a temporary directory, made before each test and removed with
// its contents afterwards.
class RealFiles : public ::testing::Test {
 protected:
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory. A directory left over under that name is no error for create_directories.
  void SetUp() override {
    directory_ =
        std::filesystem::temp_directory_path() / ("param_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
  }
  // Googletest calls this even after a failed ASSERT in the test body, so no files stay behind.
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::filesystem::path directory_;
};

TEST_F(RealFiles, TheExampleFileIsOnTheDiskAndReadsBack) {
  const std::string path = (directory_ / "JOB.dta").string();
  ASSERT_EQ(save_params(path, example_params()), 0);
  // Reads the bytes without load_params, so a fault shared by saving and loading cannot hide.
  // Binary mode keeps the CR LF pairs as they are on the disk.
  std::ifstream stream(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(stream)), {});
  EXPECT_EQ(bytes, kExampleFile);
  FractalParams read;
  ASSERT_EQ(load_params(path, read), 0);
  EXPECT_EQ(read, example_params());
}

TEST_F(RealFiles, AFullDiskIsReported) {
  // /dev/full is a Linux device that can be opened but answers writes with "no space left". Where
  // it is missing the test stops here, since the save might otherwise create an ordinary file of
  // that name.
  ASSERT_TRUE(std::filesystem::exists("/dev/full"));
  platform::FileFailure failure;
  EXPECT_NE(save_params("/dev/full", example_params(), &failure), 0);
  EXPECT_EQ(failure.to_text(), "/dev/full: cannot write: No space left on device");
}

// Saving does not create missing directories. The same path fails in both directions, and the text
// tells them apart: "cannot create" for a save, "cannot open" for a load.
TEST_F(RealFiles, AMissingDirectoryIsReported) {
  const std::string path = (directory_ / "nowhere" / "JOB.dta").string();
  platform::FileFailure failure;
  EXPECT_NE(save_params(path, example_params(), &failure), 0);
  EXPECT_EQ(failure.to_text(), path + ": cannot create: No such file or directory");
  FractalParams params;
  EXPECT_NE(load_params(path, params, &failure), 0);
  EXPECT_EQ(failure.to_text(), path + ": cannot open: No such file or directory");
}

}  // namespace
