/*
 * Checks how the text given for a job becomes its name. A trailing .dta or .pcx is dropped when
 * that file exists and no job has the whole name, and a result whose last path part is empty, a
 * dot or two dots is refused. On the command line a refusal ends the matter with a reason; at the
 * prompt the question comes again. The functions take no file system argument, so each test sets
 * up its in-memory files before the call.
 */
#include "job/job_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace {

using testing_support::FakeConsole;
using testing_support::MemoryFileSystem;

// A job file's name, as a shell completes it, stands for its job when that is all it can mean.
TEST(JobNameMeant, ATrailingDtaOrPcxOfAFileIsTakenOffUnlessAJobHasTheWholeName) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string given;
    std::string meant;
  };
  // The whole name wins when its own parameter file exists in any case: sample.pcx stays as it is
  // beside SAMPLE.PCX.DTA. A lone .dta shortens to an empty name, which is left for job_name_from
  // to refuse.
  const Case cases[] = {
      {"the parameter file", {"sample.dta", "sample.pcx"}, "sample.dta", "sample"},
      {"the picture file", {"sample.dta", "sample.pcx"}, "sample.pcx", "sample"},
      {"a picture alone", {"sample.pcx"}, "sample.pcx", "sample"},
      {"a DOS name", {"OLDJOB.DTA", "OLDJOB.PCX"}, "OLDJOB.DTA", "OLDJOB"},
      {"in a directory", {"pics/sample.dta"}, "pics/sample.dta", "pics/sample"},
      {"only the last extension", {"x.dta.pcx"}, "x.dta.pcx", "x.dta"},
      {"no such file: a new job of that name", {}, "sample.dta", "sample.dta"},
      {"a job of the whole name", {"sample.dta", "sample.dta.dta"}, "sample.dta", "sample.dta"},
      {"a job of the whole name, its file in another case",
       {"sample.pcx", "SAMPLE.PCX.DTA"},
       "sample.pcx",
       "sample.pcx"},
      {"several files could be that job's",
       {"sample.dta", "sample.dta.DTA", "sample.dta.Dta"},
       "sample.dta",
       "sample.dta"},
      {"another extension", {"sample.txt"}, "sample.txt", "sample.txt"},
      {"an extension without a name", {".dta"}, ".dta", ""},
      {"no extension", {"sample"}, "sample", "sample"},
      {"the extension alone, no file", {}, "dta", "dta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new file system for each case keeps one case's files from deciding the next answer.
    MemoryFileSystem files;
    for (const std::string& file : c.files) files.add_file(file, "");
    EXPECT_EQ(job_name_meant(c.given), c.meant);
  }
  // A directory named like a job file is no job file.
  MemoryFileSystem files;
  files.add_directory("sample.dta");
  EXPECT_EQ(job_name_meant("sample.dta"), "sample.dta");
}

TEST(NamesAJob, TheLastPartMustBeANameOtherThanDotOrDotDot) {
  for (const char* name : {"", ".", "..", "pics/", "pics/.", "pics/..", "/", "pics//", "./"}) {
    EXPECT_FALSE(names_a_job(name)) << name;
  }
  for (const char* name : {"a", ".a", "...", "pics/a", "-", "my job", "./-h", "a.dta"}) {
    EXPECT_TRUE(names_a_job(name)) << name;
  }
}

TEST(JobNameFrom, ACommandLineNameThatNamesNoJobIsRefused) {
  struct Case {
    std::string given;
    std::string refusal;
  };
  const Case cases[] = {
      {"", "a job needs a name"},
      {"pics/", "a job needs a name, not \"pics/\""},
      {".", "a job needs a name, not \".\""},
      {"..", "a job needs a name, not \"..\""},
      {"pics/.", "a job needs a name, not \"pics/.\""},
      // The parameter file of a nameless job, as older runs of `lyapunov pics/` made it.
      {"pics/.dta", "a job needs a name, not \"pics/.dta\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    MemoryFileSystem files;
    // With this file present, pics/.dta shortens to pics/, which names no job. The refusal still
    // quotes the text as given, not the shortened form.
    files.add_file("pics/.dta", "");
    FakeConsole console;
    std::string refusal;
    EXPECT_EQ(job_name_from(c.given, refusal), std::nullopt);
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_EQ(console.output(), "") << "nothing is asked";
  }
  MemoryFileSystem files;
  files.add_file("sample.dta", "");
  std::string refusal;
  EXPECT_EQ(job_name_from(std::string("sample.dta"), refusal), "sample");
  // No file matches here, so the text passes unchanged as a new job's name, blank included.
  EXPECT_EQ(job_name_from(std::string("my job"), refusal), "my job");
  EXPECT_EQ(refusal, "");
}

// At the prompt a line that names no job is asked again, with the reason.
TEST(JobNameFrom, ATypedNameThatNamesNoJobIsAskedAgain) {
  MemoryFileSystem files;
  files.add_file("sample.dta", "");
  FakeConsole console;
  // Three refused lines, the first one empty, then a file name that is shortened to its job.
  console.add_input("\npics/\n.\nsample.dta\n");
  std::string refusal;
  // No name given is what brings up the prompt.
  EXPECT_EQ(job_name_from(std::nullopt, refusal), "sample");
  const std::string prompt = "Please input the filename : \n";
  EXPECT_EQ(console.output(), prompt + "\na job needs a name\n" + prompt +
                                  "pics/\na job needs a name, not \"pics/\"\n" + prompt +
                                  ".\na job needs a name, not \".\"\n" + prompt + "sample.dta\n");
  EXPECT_EQ(console.pending_input(), 0u);
}

}  // namespace
