// Job files as users bring them: typed in an editor that ends lines with LF or puts a byte-order
// mark in front, kept from DOS under upper-case names, or in a place that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "job_fixture.h"
#include "tmux_session.h"

namespace reliability {
namespace {

using testing_support::directory_listing;
using testing_support::file_exists;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TemporaryDirectory;
using testing_support::write_file;

// Runs the job of the given name in directory with nothing on standard input.
ProcessResult run_named_job(const std::string& directory, const std::string& name) {
  ProcessOptions options;
  options.directory = directory;
  options.arguments = {name};
  options.environment = job_environment();
  return run_program(options);
}

// The quick job's parameters at a scan position, with the given line end after every line.
std::string quick_parameters(const std::string& line_end, int cur_y = 0) {
  const std::vector<std::string> lines = {"2.5", "3.4", "3.4", "4", "0", std::to_string(cur_y),
                                          "AB",  "0.5", "1"};
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  return text;
}

TEST(HandEditedParameterFiles, RunAsTheyReadAndAreSavedWithEveryValue) {
  struct Case {
    const char* name;
    std::string contents;
  };
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"LF line ends", quick_parameters("\n")},
      {"LF line ends, none after the last line", "2.5\n3.4\n3.4\n4\n0\n0\nAB\n0.5\n1"},
      {"CR line ends", quick_parameters("\r")},
      {"a byte-order mark and CR LF", bom + quick_parameters("\r\n")},
      {"a byte-order mark and LF", bom + quick_parameters("\n")},
      {"line ends mixed", "2.5\n3.4\r\n3.4\r4\n\n0\n0\r\nAB\n0.5\r\n1"},
  };
  const ReferenceJob& reference = reference_job(kQuickAnswers);
  ASSERT_FALSE(reference.picture.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    write_file(directory.file("job.dta"), c.contents);
    const ProcessResult result = run_named_job(directory.path(), "job");
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    // The values survive: the file is written back in CR LF form, complete.
    EXPECT_EQ(read_file(directory.file("job.dta")), reference.parameters);
    EXPECT_TRUE(read_file(directory.file("job.pcx")) == reference.picture);
  }
}

TEST(HandEditedParameterFiles, AMalformedWordShowsItsUnprintableBytes) {
  TemporaryDirectory directory;
  write_file(directory.file("job.dta"),
             "2.5\r\n\xEF\xBB\xBF"
             "3.4\r\n");
  const ProcessResult result = run_named_job(directory.path(), "job");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.errors,
            "lyapunov: job.dta: line 2 holds the malformed word \"\\xEF\\xBB\\xBF3.4\"\n");
}

// A parameter file that ends before its ninth value (emptied, or cut off by a full disk or an
// editor) beside a finished picture: read as zeros it would scan a black picture over it.
TEST(HandEditedParameterFiles, OneCutShortIsRefusedAndBothFilesStayAsTheyWere) {
  struct Case {
    const char* name;
    std::size_t lines;  // of the finished job's parameter file
    std::string message;
  };
  const Case cases[] = {
      {"empty", 0, "lyapunov: job.dta: ends on line 1, before amin\n"},
      {"two lines", 2, "lyapunov: job.dta: ends on line 3, before bmin\n"},
      {"eight lines", 8, "lyapunov: job.dta: ends on line 9, before the iteration count\n"},
  };
  const ReferenceJob& reference = reference_job(kQuickAnswers);
  ASSERT_FALSE(reference.picture.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t cut = 0;
    for (std::size_t line = 0; line < c.lines; ++line)
      cut = reference.parameters.find('\n', cut) + 1;
    const std::string parameters = reference.parameters.substr(0, cut);
    TemporaryDirectory directory;
    write_file(directory.file("job.dta"), parameters);
    write_file(directory.file("job.pcx"), reference.picture);
    const ProcessResult result = run_named_job(directory.path(), "job");
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.errors, c.message);
    EXPECT_EQ(directory_listing(directory.path()), "job.dta\njob.pcx\n");
    EXPECT_EQ(read_file(directory.file("job.dta")), parameters);
    EXPECT_TRUE(read_file(directory.file("job.pcx")) == reference.picture);
  }
}

// A job kept from DOS: its files under upper-case names, the picture that of a complete run.
void put_dos_job(const std::string& directory, int cur_y) {
  write_file(directory + "/OLDJOB.DTA", quick_parameters("\r\n", cur_y));
  write_file(directory + "/OLDJOB.PCX", reference_job(kQuickAnswers).picture);
}

TEST(DosJobFiles, NamesThatDifferInCaseAreTheJobsFiles) {
  // Complete: the picture comes back only from the file; half done: the rest is computed.
  for (const int cur_y : {480, 240}) {
    SCOPED_TRACE(cur_y);
    TemporaryDirectory directory;
    put_dos_job(directory.path(), cur_y);
    const ProcessResult result = run_named_job(directory.path(), "oldjob");
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.errors, "") << "the picture was found";
    EXPECT_EQ(directory_listing(directory.path()), "OLDJOB.DTA\nOLDJOB.PCX\n")
        << "no second pair of files";
    EXPECT_EQ(read_file(directory.file("OLDJOB.DTA")), reference_job(kQuickAnswers).parameters);
    EXPECT_TRUE(read_file(directory.file("OLDJOB.PCX")) == reference_job(kQuickAnswers).picture);
  }
}

TEST(DosJobFiles, TheExactNameWins) {
  TemporaryDirectory directory;
  put_dos_job(directory.path(), 240);
  write_file(directory.file("oldjob.dta"), quick_parameters("\r\n", 480));
  const ProcessResult result = run_named_job(directory.path(), "oldjob");
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(read_file(directory.file("OLDJOB.DTA")), quick_parameters("\r\n", 240));
  // Its picture had no file of the exact name: the upper-case one was painted back and kept.
  EXPECT_EQ(directory_listing(directory.path()), "OLDJOB.DTA\nOLDJOB.PCX\noldjob.dta\n");
  EXPECT_TRUE(read_file(directory.file("OLDJOB.PCX")) == reference_job(kQuickAnswers).picture);
}

TEST(DosJobFiles, SeveralCandidatesAreRefusedNamingThem) {
  TemporaryDirectory directory;
  put_dos_job(directory.path(), 240);
  write_file(directory.file("OldJob.dta"), quick_parameters("\r\n", 0));
  const std::string before = directory_listing(directory.path());
  const ProcessResult result = run_named_job(directory.path(), "oldjob");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.errors.find("OLDJOB.DTA, OldJob.dta"), std::string::npos) << result.errors;
  EXPECT_EQ(directory_listing(directory.path()), before);
  EXPECT_EQ(read_file(directory.file("OLDJOB.DTA")), quick_parameters("\r\n", 240));
}

TEST(ResumedJobs, AMissingOrForeignPictureIsToldAtTheEnd) {
  struct Case {
    const char* name;
    std::string picture;  // empty: none
    std::string message;
  };
  std::string small_picture = reference_job(kQuickAnswers).picture;
  small_picture[8] = static_cast<char>(319 & 0xFF);  // xmax 319: a picture 320 pixels wide
  small_picture[9] = static_cast<char>(319 >> 8);
  const Case cases[] = {
      {"missing", "", "lyapunov: job.pcx: cannot open: No such file or directory; "},
      {"another size", small_picture, "lyapunov: job.pcx: is a picture of 320 x 480 pixels, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    write_file(directory.file("job.dta"), quick_parameters("\r\n", 479));
    if (!c.picture.empty()) write_file(directory.file("job.pcx"), c.picture);
    const ProcessResult result = run_named_job(directory.path(), "job");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.errors.rfind(c.message, 0), 0u) << result.errors;
    EXPECT_TRUE(file_exists(directory.file("job.pcx")));
  }
  // A job that had computed nothing yet has lost nothing.
  TemporaryDirectory directory;
  write_file(directory.file("job.dta"), quick_parameters("\r\n", 0));
  const ProcessResult fresh = run_named_job(directory.path(), "job");
  EXPECT_EQ(fresh.exit_code, 0);
  EXPECT_EQ(fresh.errors, "");
}

// A save that cannot work is found before the dialogue and the scan: the bell that marks the
// start of the scan never sounds, and nothing is written.
TEST(UnsavableJobs, AreRefusedBeforeTheScan) {
  struct Case {
    const char* name;
    const char* job;
    bool earlier_job;
    const char* blocker;    // a directory made in this place, or nullptr
    const char* read_only;  // a job file made read-only, or nullptr
    std::string message;
  };
  const Case cases[] = {
      {"a missing directory", "nowhere/job", false, nullptr, nullptr,
       "lyapunov: nowhere/job.dta: cannot create: No such file or directory\n"},
      {"a read-only parameter file", "job", true, nullptr, "job.dta",
       "lyapunov: job.dta: cannot create: Permission denied\n"},
      {"a read-only picture file", "job", true, nullptr, "job.pcx",
       "lyapunov: job.pcx: cannot create: Permission denied\n"},
      {"a directory in the picture file's place", "job", false, "job.pcx", nullptr,
       "lyapunov: job.pcx: cannot create: Is a directory\n"},
      {"a directory in a staging file's place", "job", true, "job.dta.new", nullptr,
       "lyapunov: job.dta: cannot create: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    if (c.earlier_job) {
      write_file(directory.file("job.dta"), quick_parameters("\r\n", 240));
      write_file(directory.file("job.pcx"), reference_job(kQuickAnswers).picture);
    }
    if (c.blocker != nullptr) {
      ASSERT_EQ(::mkdir(directory.file(c.blocker).c_str(), 0755), 0);
    }
    if (c.read_only != nullptr) {
      ASSERT_EQ(::chmod(directory.file(c.read_only).c_str(), 0444), 0);
    }
    const std::string before = directory_listing(directory.path());
    ProcessOptions options;
    options.directory = directory.path();
    options.arguments = {c.job};
    options.input = dialogue_input(kQuickAnswers);
    options.environment = job_environment();
    options.output_end = testing_support::StreamEnd::kTerminal;  // where the bell would ring
    const ProcessResult result = run_program(options);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.errors, c.message);
    EXPECT_EQ(result.output.find("amin : "), std::string::npos) << "no dialogue for it";
    EXPECT_EQ(result.output.find('\a'), std::string::npos) << "the scan started";
    EXPECT_EQ(directory_listing(directory.path()), before);
    if (c.earlier_job) {
      EXPECT_EQ(read_file(directory.file("job.dta")), quick_parameters("\r\n", 240));
    }
  }
}

// A save that fails at the end of the run, with the picture on the terminal: the message stands
// on a line of its own below it.
TEST(UnsavableJobs, TheMessageStandsOnItsOwnLineBelowTheTerminalView) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TemporaryDirectory directory;
  write_file(directory.file("job.dta"), quick_parameters("\r\n", 0));
  PaneRun run = pane(directory.path(), {"job"});
  run.program = testing_support::fault_program_path();
  run.environment = {{"LYAPUNOV_DISPLAY", "terminal"}, {"LYAPUNOV_FAULT_WRITE", "1"}};
  TmuxSession session(run);
  EXPECT_EQ(session.wait_for_exit(), 2);
  EXPECT_EQ(session.line_starting_with("lyapunov: "),
            "lyapunov: job.dta: cannot write: No space left on device")
      << session.screen();
  EXPECT_EQ(session.settings_after(), session.settings_before());
}

}  // namespace
}  // namespace reliability
