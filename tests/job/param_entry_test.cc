#include "job/param_entry.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "param_file/param_file.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"
#include "support/params_printer.h"

namespace {

using testing_support::FakeConsole;

const char kConfirmation[] = "Everything allright  (Y/N) ?\n";

// A record whose every field differs from what the dialogues below type.
FractalParams stale_record() { return {-9, -9, -9, -9, 311, 222, "STALE", 0.25f, 9}; }

// Queues all the typing at once, runs the dialogue on a stale record and returns the result.
// Unread input is a failure here, so this helper suits only scripts that the dialogue uses up
// entirely.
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
  // output() keeps everything from the start, with a form feed for each clearing of the screen,
  // while screen() in the tests below holds only what follows the last one. Typed lines are
  // echoed, but the confirming key is not.
  EXPECT_EQ(console.output(),
            "\famin : 2.5\namax : 3.4\nbmin : 3.4\nbmax : 4\nsequenz : AB\n"
            "growth rate (0..1) : 0.5\niterations : 400\n" +
                std::string(kConfirmation));
  // Only the confirmation is read as a key; the seven values are read as lines.
  EXPECT_EQ(console.keys_read(), 1);
  // The dialogue has no prompt for the position. It must reset the stale 311 and 222 itself, so
  // that a new job starts at the first pixel.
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
  // The cursor key is two bytes, a zero and a letter. The explicit lengths keep the zero, at which
  // a plain literal would end. If the letter were left unread, it would land in front of the next
  // amin.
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
    // One clearing for each round: the refused one and the accepted one.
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
  // At most one line end goes, and CR LF counts as one: "\r\nx" leaves "x", while "\n\n" leaves
  // "\n". A line end that does not follow the answer directly stays, as in " \n" or after Esc.
  const Case cases[] = {
      {"", ""},       {"\r", ""},     {"\n", ""},           {"\r\n", ""},
      {"\n\n", "\n"}, {"\r\r", "\r"}, {"x", "x"},           {"\nx", "x"},
      {"\r\nx", "x"}, {" \n", " \n"}, {"\x1b\r", "\x1b\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.after_y)));
    FakeConsole console;
    // run_dialogue is not used here, because it treats input left over as a failure.
    console.add_input(std::string("2.5\n3.4\n3.4\n4\nAB\n0.5\n400\ny") + c.after_y);
    FractalParams params = stale_record();
    enter_params(params);
    EXPECT_EQ(console.clear_count(), 1);
    EXPECT_EQ(params.iterations, 400);
    const std::string left = c.left_for_the_scan;
    // Fatal, so that read_key below is not called on an empty script.
    ASSERT_EQ(console.pending_input(), left.size());
    if (!left.empty()) {
      EXPECT_EQ(console.read_key(), static_cast<unsigned char>(left[0]));
    }
  }
}

TEST(EnterParams, TakesOneValuePerLineByTheReadingRules) {
  FakeConsole console;
  const FractalParams params =
      run_dialogue(console, "2.5 3.4\n\n\t \n3.4 rest\n-1e-3\n+.5\nABBA\n0.3\n400 times\nY");
  EXPECT_EQ(console.screen(),
            "amin : 2.5 3.4\namax : \n\t \n3.4 rest\nbmin : -1e-3\nbmax : +.5\n"
            "sequenz : ABBA\ngrowth rate (0..1) : 0.3\niterations : 400 times\n" +
                std::string(kConfirmation));
  EXPECT_EQ(params.amin, 2.5L);
  EXPECT_EQ(params.amax, 3.4L);
  EXPECT_EQ(params.bmin, -0.001L);
  EXPECT_EQ(params.bmax, 0.5L);
  EXPECT_EQ(params.sequenz, "ABBA");
  EXPECT_EQ(static_cast<long double>(params.growth_rate), 0.300000011920928955078125L);
  EXPECT_EQ(params.iterations, 400);
}

// The quick job's answer at each prompt.
const std::pair<std::string, std::string> kQuickAnswers[] = {
    {"amin : ", "1"},        {"amax : ", "2"},     {"bmin : ", "3"},
    {"bmax : ", "4"},        {"sequenz : ", "AB"}, {"growth rate (0..1) : ", "0.5"},
    {"iterations : ", "10"},
};

struct DialogueRun {
  std::string screen_from_prompt;  // the screen from the prompt's first appearance on
  FractalParams params;
};

// The dialogue with the quick answers, the given lines typed at one prompt instead of its own.
DialogueRun type_at(const std::string& prompt, const std::vector<std::string>& lines) {
  std::string typed;
  for (const auto& [asked, answer] : kQuickAnswers) {
    if (asked != prompt) {
      typed += answer + "\n";
      continue;
    }
    for (const std::string& line : lines) typed += line + "\n";
  }
  FakeConsole console;
  const FractalParams params = run_dialogue(console, typed + "y");
  const std::string screen = console.screen();
  return {screen.substr(std::min(screen.find(prompt), screen.size())), params};
}

// No range is asked of the start value: "(0..1)" is a hint.
TEST(EnterParams, AcceptsAnyGrowthRate) {
  for (const auto& [typed, growth_rate] :
       std::vector<std::pair<std::string, float>>{{"1.5", 1.5f}, {"-2", -2.0f}, {"3e38", 3e38f}}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(type_at("growth rate (0..1) : ", {typed}).params.growth_rate, growth_rate);
  }
}

// What a sequence may be: the letters A and B in either case, at most 20 of them. Anything else,
// blanks too, is asked again with the reason, never changed or cut.
TEST(EnterParams, ASequenceIsLettersAOrBAndAtMost20OfThem) {
  struct Case {
    const char* what;
    std::string typed;
    std::string sequence;  // when taken
    std::string reason;    // when refused: the line written before the prompt comes again
  };
  const std::string twenty = "ABBAABBAABBAABBAABBA";
  const std::string letters = "only the letters A and B";
  const std::string length = "at most 20 letters";
  const std::string blanks = "only the letters A and B, no blanks";
  const Case cases[] = {
      {"a blank behind the letters", "AB ", "", blanks},
      {"blanks and tabs around them", " \tABBA \t", "", blanks},
      {"blanks alone", "   ", "", blanks},
      {"lower case", "abBa", "abBa", ""},
      {"one letter", "b", "b", ""},
      {"20 letters", twenty, twenty, ""},
      {"20 letters and blanks", "  " + twenty + " ", "", blanks},
      {"a blank and another letter", "A C", "", blanks},
      {"a blank between A and B", "A B", "", blanks},
      {"another letter", "ABC", "", letters},
      {"a digit", "1", "", letters},
      {"a typed Ctrl-Z",
       "AB\x1a"
       "BA",
       "", letters},
      {"a control character", "A\x01", "", letters},
      {"a byte above 127", "A\xC3\xA9", "", letters},
      {"21 letters", twenty + "B", "", length},
      {"23 letters", twenty + "BAB", "", length},
      {"23 characters, one another letter", twenty + "BAX", "", letters},
  };
  const std::string rest =
      "growth rate (0..1) : 0.5\niterations : 10\n" + std::string(kConfirmation);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.reason.empty()) {
      const DialogueRun run = type_at("sequenz : ", {c.typed});
      EXPECT_EQ(run.screen_from_prompt, "sequenz : " + c.typed + "\n" + rest);
      EXPECT_EQ(run.params.sequenz, c.sequence);
    } else {
      const DialogueRun run = type_at("sequenz : ", {c.typed, "AB"});
      EXPECT_EQ(run.screen_from_prompt,
                "sequenz : " + c.typed + "\n" + c.reason + "\nsequenz : AB\n" + rest);
      EXPECT_EQ(run.params.sequenz, "AB");
    }
  }
}

// A typed count is taken only as it is shown: 1 to 65535. Any other is asked again, as a
// malformed word is, instead of keeping its low 16 bits as a parameter file's reading does.
TEST(EnterParams, AnIterationCountOutside1To65535IsAskedAgain) {
  struct Case {
    const char* typed;
    int taken;  // 0: asked again
  };
  const Case cases[] = {
      {"1", 1},  {"65535", 65535}, {"$FFFF", 65535},  {"+400", 400},     {"0", 0},
      {"-0", 0}, {"65536", 0},     {"$10000", 0},     {"70000", 0},      {"100000", 0},
      {"-1", 0}, {"-65535", 0},    {"2147483647", 0}, {"2147483648", 0}, {"1e3", 0},
  };
  const std::string end = kConfirmation;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string typed = c.typed;
    if (c.taken != 0) {
      const DialogueRun run = type_at("iterations : ", {typed});
      EXPECT_EQ(run.screen_from_prompt, "iterations : " + typed + "\n" + end);
      EXPECT_EQ(run.params.iterations, c.taken);
    } else {
      const DialogueRun run = type_at("iterations : ", {typed, "10"});
      EXPECT_EQ(run.screen_from_prompt, "iterations : " + typed + "\niterations : 10\n" + end);
      EXPECT_EQ(run.params.iterations, 10);
    }
  }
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
      {"sequenz : ", "\n\nAB\n"},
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
  // The script ends before the first value, between two values, and after the last value with the
  // confirming key missing.
  for (const char* typed : {"", "2.5\n3.4\n", "2.5\n3.4\n3.4\n4\nAB\n0.5\n400\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(typed)));
    FakeConsole console;
    console.add_input(typed);
    FractalParams params = stale_record();
    // Passes only if the call returns after exactly one non-fatal failure with this text. A
    // dialogue that kept asking for input would hang here or report more.
    EXPECT_NONFATAL_FAILURE(enter_params(params), "read past the end of the console's script");
    EXPECT_TRUE(console.script_exhausted());
    EXPECT_EQ(console.clear_count(), 1);
  }
  // The counterpart: a complete script must not be marked as exhausted, even though its last key
  // has been read.
  FakeConsole console;
  run_dialogue(console, "2.5\n3.4\n3.4\n4\nAB\n0.5\n400\ny");
  EXPECT_FALSE(console.script_exhausted());
}

}  // namespace
