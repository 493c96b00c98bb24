// Batches: one export per line, outputs already made with the same texts skipped, a failing line
// told by its number while the rest go on, and a killed batch finished by the next run.
#include "export/batch_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "movie_fixture.h"

namespace {

using namespace movie_testing;

// An engaged but empty list and nullopt are different answers here: a blank or comment-only line
// has no words and is no error, while a quote left open gives nullopt. A '#' opens a comment only
// where a word would start, so a#b.png stays whole, and '' still counts as a word, an empty one.
TEST(BatchLineWords, SplitsAsAShellWouldForTheseLines) {
  struct Case {
    const char* line;
    std::optional<std::vector<std::string>> words;
  };
  const Case cases[] = {
      {"", std::vector<std::string>{}},
      {"   # only a comment", std::vector<std::string>{}},
      {"job --size 64x48 -o a.png",
       std::vector<std::string>{"job", "--size", "64x48", "-o", "a.png"}},
      {"\tjob\t-o  'a b.png'  # the rest", std::vector<std::string>{"job", "-o", "a b.png"}},
      {"-o \"say \\\"hi\\\".png\"", std::vector<std::string>{"-o", "say \"hi\".png"}},
      {"-o a\\ b.png", std::vector<std::string>{"-o", "a b.png"}},
      {"-o a#b.png", std::vector<std::string>{"-o", "a#b.png"}},
      {"-o ''", std::vector<std::string>{"-o", ""}},
      {"-o 'open", std::nullopt},
      {"-o \"open", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(batch_line_words(c.line), c.words) << c.line;
}

// Each entry ends in one newline, so entry i of the vector is line i + 1 of the batch file. The
// line numbers expected in the messages rest on this.
std::string batch_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

const std::vector<std::string> kLines = {
    "# pictures of the sample and a tenth of it",
    "--job " + kWhole + " --size 64x48 -o whole.png",
    "",
    "--job '" + kTenth + "' --size 64x48 --palette fire -o 'a tenth.png'",
    "--job 3.0,3.09,x,3.66,AB,0.5,60 -o broken.png",
    "tenth --size 32x24 --palette ice --equalize -o tenth.png",
    "nosuch --size 32x24",
    "--movie --job " + kWhole + " --job " + kTenth + " --frames 4 --size 32x24 -o m%d.png",
};

void write_jobs(const TemporaryDirectory& directory) {
  export_testing::write_parameter_file(directory.file("tenth.dta"),
                                       {"3.0", "3.09", "3.6", "3.66", "0", "0", "AB", "0.5", "60"});
  testing_support::write_file(directory.file("jobs.txt"), batch_of(kLines));
}

// Three runs share one directory, and each depends on what the one before left there: the first
// makes the pictures, the second finds them done, the third finds two of them out of date.
TEST(BatchExportTest, RunsEveryLineTellsTheFailingOnesAndSkipsWhatIsMade) {
  TemporaryDirectory directory;
  write_jobs(directory);
  const ProcessResult first = run_export(directory, {"--batch", "jobs.txt"});
  EXPECT_EQ(first.exit_code, 2) << "the first failing line's code";
  EXPECT_NE(first.errors.find("jobs.txt:5: failed with exit code 2"), std::string::npos)
      << first.errors;
  EXPECT_NE(first.errors.find("jobs.txt:7: failed with exit code 2"), std::string::npos);
  EXPECT_NE(first.errors.find("batch jobs.txt: 6 lines, 0 skipped as done, 2 failed"),
            std::string::npos)
      << first.errors;
  for (const char* made : {"whole.png", "a tenth.png", "tenth.png", "m0.png", "m3.png"}) {
    EXPECT_TRUE(testing_support::file_exists(directory.file(made))) << made;
  }
  // Each picture is the export its line asks for.
  const ProcessResult single = run_export(
      directory, {"--job", kTenth, "--size", "64x48", "--palette", "fire", "-o", "one.png"});
  // Stops the test before the optional that read_png returns is dereferenced.
  ASSERT_EQ(single.exit_code, 0);
  EXPECT_EQ(export_testing::read_png(directory.file("a tenth.png"))->picture,
            export_testing::read_png(directory.file("one.png"))->picture);
  std::remove(directory.file("one.png").c_str());

  // The contents alone cannot tell a skipped picture from one made again, as the same line gives
  // the same picture. A new file moved over the old one has another inode, so the number is noted
  // before the second run.
  struct stat before {};
  ASSERT_EQ(stat(directory.file("tenth.png").c_str(), &before), 0);
  const auto made = files_in(directory.path());
  const ProcessResult again = run_export(directory, {"--batch", "jobs.txt"});
  EXPECT_EQ(again.exit_code, 2);
  EXPECT_NE(again.errors.find("6 lines, 4 skipped as done, 2 failed"), std::string::npos)
      << again.errors;
  EXPECT_EQ(differing_files(files_in(directory.path()), made), "");
  struct stat after {};
  ASSERT_EQ(stat(directory.file("tenth.png").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "a picture that was there was made again";

  // A line whose export would give other texts is made again: another palette, another job.
  std::vector<std::string> changed = kLines;
  changed[1] = "--job " + kWhole + " --size 64x48 --palette ice -o whole.png";
  export_testing::write_parameter_file(directory.file("tenth.dta"),
                                       {"3.0", "3.08", "3.6", "3.66", "0", "0", "AB", "0.5", "60"});
  testing_support::write_file(directory.file("jobs.txt"), batch_of(changed));
  const ProcessResult third = run_export(directory, {"--batch", "jobs.txt"});
  EXPECT_NE(third.errors.find("6 lines, 2 skipped as done, 2 failed"), std::string::npos)
      << third.errors;
  EXPECT_EQ(export_testing::read_png(directory.file("whole.png"))->texts.at("palette"), "ice");
}

TEST(BatchExportTest, AllLinesSucceedingEndWithZeroAndABatchFileMissingWithTwo) {
  TemporaryDirectory directory;
  testing_support::write_file(directory.file("ok.txt"),
                              "--job " + kWhole + " --size 16x12 -o a.png\n# done\n");
  EXPECT_EQ(run_export(directory, {"--batch", "ok.txt"}).exit_code, 0);
  const ProcessResult missing = run_export(directory, {"--batch", "nosuch.txt"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.errors.find("nosuch.txt: cannot open"), std::string::npos) << missing.errors;
  testing_support::write_file(directory.file("nested.txt"),
                              "--batch ok.txt\n-o 'open\n--size 0x0 --job " + kWhole + "\n");
  const ProcessResult nested = run_export(directory, {"--batch", "nested.txt"});
  EXPECT_EQ(nested.exit_code, 1);
  for (const char* said :
       {"nested.txt:1:", "nested.txt:2: a quote is left open", "nested.txt:3:"}) {
    EXPECT_NE(nested.errors.find(said), std::string::npos) << said << "\n" << nested.errors;
  }
}

TEST(BatchExportTest, KilledAtAnyMomentTheNextRunFinishesWithTheSameFiles) {
  // No line here fails, so the reference run and each resumed run must end with 0.
  const std::vector<std::string> lines = {
      "--job 2.5,3.4,3.4,4,AB,0.5,300 --size 80x60 -o a.png",
      "--job 3.0,3.09,3.6,3.66,AB,0.5,300 --size 80x60 --palette fire -o b.png",
      "--job 3.0,3.09,3.6,3.66,AB,0.5,300 --size 64x48 --palette ice --equalize -o c.png",
      "--movie --job 2.5,3.4,3.4,4,AB,0.5,300 --job 3.0,3.09,3.6,3.66,AB,0.5,300 --frames 5 "
      "--size 48x36 -o m%d.png",
  };
  TemporaryDirectory reference;
  testing_support::write_file(reference.file("jobs.txt"), batch_of(lines));
  // The undisturbed run serves twice: its files are the expected result, and its duration sets the
  // scale for the kill moments.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_export(reference, {"--batch", "jobs.txt"}).exit_code, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto expected = files_in(reference.path());
  std::mt19937 random(20270103);
  // Fractions of the measured duration: for a run of 2 s the kill falls between 0.1 and 1.9 s. The
  // fixed seed repeats the fractions, though the seconds vary with the machine.
  std::uniform_real_distribution<double> moment(0.05, 0.95);
  int kills = 0;
  for (int round = 0; round < 4; ++round) {
    // A new directory for each round, so that no round finds pictures finished by an earlier one.
    TemporaryDirectory directory;
    testing_support::write_file(directory.file("jobs.txt"), batch_of(lines));
    const double at = moment(random) * seconds;
    // A run may end before its moment comes. It is then not counted as a kill, and the next run
    // simply finds everything done.
    if (run_export_killed_after(directory, {"--batch", "jobs.txt"}, at).signal == SIGKILL) ++kills;
    const ProcessResult resumed = run_export(directory, {"--batch", "jobs.txt"});
    ASSERT_EQ(resumed.exit_code, 0) << resumed.errors;
    EXPECT_EQ(differing_files(files_in(directory.path()), expected), "")
        << "killed after " << at << " s of " << seconds;
  }
  // Without this the test could pass with no batch ever interrupted. Two of four leaves room for
  // runs that finish faster than the reference did.
  EXPECT_GE(kills, 2);
}

}  // namespace
