#include "job/param_entry.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "param_file/param_file.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"
#include "support/params_printer.h"

namespace {

using testing_support::FakeConsole;

const char kConfirmation[] = "Everything allright  (Y/N) ?\n";

// A record whose every field differs from what the dialogues below type.
FractalParams stale_record() { return {-9, -9, -9, -9, 311, 222, "STALE", 0.25f, 9}; }

FractalParams run_dialogue(FakeConsole& console, const std::string& typed) {
  console.add_input(typed);
  FractalParams params = stale_record();
  enter_params(params);
  EXPECT_EQ(console.pending_input(), 0u) << "the dialogue left typed input unread";
  return params;
}

TEST(EnterParams, AsksInOrderAndGivesTheExampleFile) {
  FakeConsole console;
  FractalParams params = run_dialogue(console, "2.5\n3.4\n3.4\n4\nAB\n0.5\n400\nY");
  EXPECT_EQ(console.output(),
            "\famin : 2.5\namax : 3.4\nbmin : 3.4\nbmax : 4\nsequenz : AB\n"
            "growth rate (0..1) : 0.5\niterations : 400\n" +
                std::string(kConfirmation));
  EXPECT_EQ(console.keys_read(), 1);
  EXPECT_EQ(params.cur_x, 0);
  EXPECT_EQ(params.cur_y, 0);

  testing_support::MemoryFileSystem files;
  params.cur_y = 137;
  ASSERT_EQ(save_params("JOB.dta", params), 0);
  EXPECT_EQ(files.contents("JOB.dta"),
            " 2.50000000000000E+0000\r\n 3.40000000000000E+0000\r\n"
            " 3.40000000000000E+0000\r\n 4.00000000000000E+0000\r\n"
            "0\r\n137\r\nAB\r\n 5.00000000000000E-0001\r\n400\r\n");
}

TEST(EnterParams, AnyKeyButYStartsAgainOnAClearedScreen) {
  struct Refusal {
    const char* what;
    std::string keys;
  };
  const Refusal refusals[] = {
      {"n", "n"},
      {"N", "N"},
      {"Enter", "\r"},
      {"Esc", "\x1b"},
      {"a cursor key counts once", std::string("\0H", 2)},
      // The line end typed behind the answer goes with it: no empty line at the first prompt.
      {"n and Enter", "n\r"},
      {"n and a line feed", "n\n"},
      {"N and CR LF", "N\r\n"},
      {"Esc and Enter", "\x1b\r"},
      {"a cursor key and Enter", std::string("\0H\r", 3)},
  };
  for (const Refusal& refusal : refusals) {
    FakeConsole console;
    const FractalParams params = run_dialogue(
        console, "1\n2\n3\n4\nAB\n0.5\n10\n" + refusal.keys + "2.5\n3.4\n3.5\n4\nBA\n0.75\n400\ny");
    EXPECT_EQ(console.clear_count(), 2) << refusal.what;
    EXPECT_EQ(console.screen(),
              "amin : 2.5\namax : 3.4\nbmin : 3.5\nbmax : 4\nsequenz : BA\n"
              "growth rate (0..1) : 0.75\niterations : 400\n" +
                  std::string(kConfirmation))
        << refusal.what;
    const FractalParams expected = {2.5L, 3.4L, 3.5L, 4, 0, 0, "BA", 0.75f, 400};
    EXPECT_EQ(params, expected) << refusal.what;
  }
}

// After "y" the dialogue is done: a line end typed with it goes too, and whatever else follows
// stays for the scan, where it stops the scan as any key does.
TEST(EnterParams, TheLineEndBehindTheConfirmationGoesWithIt) {
  struct Case {
    const char* after_y;
    const char* left_for_the_scan;
  };
  const Case cases[] = {
      {"", ""},       {"\r", ""},     {"\n", ""},           {"\r\n", ""},
      {"\n\n", "\n"}, {"\r\r", "\r"}, {"x", "x"},           {"\nx", "x"},
      {"\r\nx", "x"}, {" \n", " \n"}, {"\x1b\r", "\x1b\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.after_y)));
    FakeConsole console;
    console.add_input(std::string("2.5\n3.4\n3.4\n4\nAB\n0.5\n400\ny") + c.after_y);
    FractalParams params = stale_record();
    enter_params(params);
    EXPECT_EQ(console.clear_count(), 1);
    EXPECT_EQ(params.iterations, 400);
    const std::string left = c.left_for_the_scan;
    ASSERT_EQ(console.pending_input(), left.size());
    if (!left.empty()) {
      EXPECT_EQ(console.read_key(), static_cast<unsigned char>(left[0]));
    }
  }
}

TEST(EnterParams, TakesOneValuePerLineByTheReadingRules) {
  FakeConsole console;
  const FractalParams params =
      run_dialogue(console, "2.5 3.4\n\n\t \n3.4 rest\n-1e-3\n+.5\nABBA  \n0.3\n70000 times\nY");
  EXPECT_EQ(console.screen(),
            "amin : 2.5 3.4\namax : \n\t \n3.4 rest\nbmin : -1e-3\nbmax : +.5\n"
            "sequenz : ABBA  \ngrowth rate (0..1) : 0.3\niterations : 70000 times\n" +
                std::string(kConfirmation));
  EXPECT_EQ(params.amin, 2.5L);
  EXPECT_EQ(params.amax, 3.4L);
  EXPECT_EQ(params.bmin, -0.001L);
  EXPECT_EQ(params.bmax, 0.5L);
  EXPECT_EQ(params.sequenz, "ABBA  ");
  EXPECT_EQ(static_cast<long double>(params.growth_rate), 0.300000011920928955078125L);
  EXPECT_EQ(params.iterations, 4464);
}

TEST(EnterParams, KeepsTheFirst20CharactersOfTheSequenceAndAcceptsAnyGrowthRate) {
  FakeConsole console;
  const FractalParams params =
      run_dialogue(console, "1\n2\n3\n4\n AABBAABBAABBAABBAABBZZZZ\n1.5\n1\ny");
  EXPECT_EQ(params.sequenz, " AABBAABBAABBAABBAAB");
  EXPECT_EQ(params.growth_rate, 1.5f);
  EXPECT_EQ(params.iterations, 1);
}

// The parameter file ends at a Ctrl-Z, so the sequence does too: the job resumes as entered.
TEST(EnterParams, ASequenceEndsAtATypedCtrlZ) {
  FakeConsole console;
  const FractalParams params = run_dialogue(console,
                                            "1\n2\n3\n4\nAB\x1a"
                                            "BA\n0.5\n7\ny");
  EXPECT_EQ(params.sequenz, "AB");
  EXPECT_EQ(params.growth_rate, 0.5f);
  EXPECT_EQ(params.iterations, 7);
}

// Refused entries write their prompt again and wait for a new line; the last typed value counts.
TEST(EnterParams, AsksAgainAfterARefusedEntry) {
  struct Refused {
    const char* prompt;
    const char* typed;  // the lines typed at that prompt, the last one accepted
  };
  const Refused cases[] = {
      {"amin : ", "abc\n1.5x\n1e4999\n1\n"},
      {"amax : ", "2,5\n2\n"},
      {"sequenz : ",
       "\n\n\x1a"
       "BA\nAB\n"},
      {"growth rate (0..1) : ", "1e39\n-4e38\n0.5\n"},
      {"iterations : ", "0\n65536\n$10000\n-\n10\n"},
  };
  const std::pair<std::string, std::string> accepted[] = {
      {"amin : ", "1\n"},        {"amax : ", "2\n"},     {"bmin : ", "3\n"},
      {"bmax : ", "4\n"},        {"sequenz : ", "AB\n"}, {"growth rate (0..1) : ", "0.5\n"},
      {"iterations : ", "10\n"},
  };
  for (const Refused& refused : cases) {
    std::string typed;
    std::string expected_screen;
    for (const auto& [prompt, line] : accepted) {
      if (prompt != refused.prompt) {
        typed += line;
        expected_screen += prompt + line;
        continue;
      }
      typed += refused.typed;
      const std::string lines = refused.typed;
      for (std::size_t start = 0; start < lines.size();) {
        const std::size_t end = lines.find('\n', start) + 1;
        expected_screen += prompt + lines.substr(start, end - start);
        start = end;
      }
    }
    FakeConsole console;
    const FractalParams params = run_dialogue(console, typed + "Y");
    EXPECT_EQ(console.clear_count(), 1) << refused.prompt;
    EXPECT_EQ(console.screen(), expected_screen + kConfirmation) << refused.prompt;
    const FractalParams expected = {1, 2, 3, 4, 0, 0, "AB", 0.5f, 10};
    EXPECT_EQ(params, expected) << refused.prompt;
  }
}

// A test that types too little fails, and the dialogue it drives still comes back to it.
TEST(EnterParams, AScriptThatRunsOutFailsTheTestInsteadOfEndingIt) {
  for (const char* typed : {"", "2.5\n3.4\n", "2.5\n3.4\n3.4\n4\nAB\n0.5\n400\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(typed)));
    FakeConsole console;
    console.add_input(typed);
    FractalParams params = stale_record();
    EXPECT_NONFATAL_FAILURE(enter_params(params), "read past the end of the console's script");
    EXPECT_TRUE(console.script_exhausted());
    EXPECT_EQ(console.clear_count(), 1);
  }
  FakeConsole console;
  run_dialogue(console, "2.5\n3.4\n3.4\n4\nAB\n0.5\n400\ny");
  EXPECT_FALSE(console.script_exhausted());
}

}  // namespace
