/*
 * Checks that a job's parameter file and picture are saved as a pair: both are written under
 * staging names ending in .new and synced, then renamed over the old files, the picture first. The
 * tests run the saves on an in-memory file system that logs its operations and can be told to fail
 * writes, syncs or renames. After a failure they look at three things: the old contents, the files
 * left behind and the message, which has to name the job's file and not the staging one. Deriving
 * the names, finding them whatever their case, and the check made before a scan are covered too.
 */
#include "job_files/job_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/failure_text.h"
#include "support/memory_file_system.h"
#include "vesa/vesa.h"

namespace {

using testing_support::failure_text;
using testing_support::MemoryFileSystem;

// Gives each test its own empty file system, a set of parameters and the names job.dta and
// job.pcx. A save is handed only names and parameters, no pixels, so the video mode has to be set
// before it; if that fails, the ASSERT in SetUp keeps the test body from running.
class JobFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vesa_init(kMode640x480TrueColour));
    params_.amin = 2.5L;
    params_.amax = 3.4L;
    params_.bmin = 3.4L;
    params_.bmax = 4;
    params_.cur_y = 137;
    params_.sequenz = "AB";
    params_.growth_rate = 0.5f;
    params_.iterations = 400;
  }

  // Gives the place of the first log line equal to the text, so two places tell which operation
  // came first. A missing line is recorded as a failure and yields the length of the log, a place
  // after every real one; the test goes on.
  std::size_t position_in_log(const std::string& line) const {
    const auto& log = files_.log();
    const auto found = std::find(log.begin(), log.end(), line);
    EXPECT_NE(found, log.end()) << "no \"" << line << "\" in the log";
    return static_cast<std::size_t>(found - log.begin());
  }

  MemoryFileSystem files_;
  FractalParams params_;
  const JobFileNames names_ = job_file_names("job");
};

TEST(JobFileNamesTest, AppendsExtensionsAndKeepsWhatTheFileLayerUses) {
  // The extension is added to the name as given, so a dot or a blank in it stays and .x is not
  // replaced.
  EXPECT_EQ(job_file_names("pic.x").parameter_file, "pic.x.dta");
  EXPECT_EQ(job_file_names("my job").picture_file, "my job.pcx");
  EXPECT_EQ(job_file_names("").parameter_file, ".dta");
  const JobFileNames long_names = job_file_names(std::string(78, 'j'));
  // 78 letters and .dta would be 82 characters; 79 are kept, which leaves only the dot, and both
  // files then get the same name.
  EXPECT_EQ(long_names.parameter_file, std::string(78, 'j') + ".");
  EXPECT_EQ(long_names.picture_file, std::string(78, 'j') + ".");
}

TEST_F(JobFilesTest, ParametersAreWrittenFirstAndRenamedLast) {
  ASSERT_EQ(failure_text(save_job_files(names_, params_)), "");
  const std::size_t parameters_written = position_in_log("create job.dta.new");
  const std::size_t picture_written = position_in_log("create job.pcx.new");
  const std::size_t picture_renamed = position_in_log("rename job.pcx.new job.pcx");
  const std::size_t parameters_renamed = position_in_log("rename job.dta.new job.dta");
  // With the parameters renamed last, a new job.dta appears only once its picture is in place.
  // Both syncs come before the first rename, so neither name is moved to data that has not been
  // sent to the disk.
  EXPECT_LT(parameters_written, picture_written);
  EXPECT_LT(picture_written, picture_renamed);
  EXPECT_LT(picture_renamed, parameters_renamed);
  EXPECT_LT(position_in_log("sync job.dta.new"), picture_renamed);
  EXPECT_LT(position_in_log("sync job.pcx.new"), picture_renamed);
  EXPECT_EQ(files_.file_names(), (std::vector<std::string>{"job.dta", "job.pcx"}));
  // The first line is amin: 23 characters of number and the two of the DOS line end make 25.
  EXPECT_EQ(files_.contents("job.dta").substr(0, 25), " 2.50000000000000E+0000\r\n");
}

TEST_F(JobFilesTest, AnyFailureLeavesBothPreviousFilesAndNoStagingFile) {
  int failed_saves = 0;
  for (int failing_write = 1; failing_write <= 12; ++failing_write) {
    SCOPED_TRACE(failing_write);
    // Put back in each round, so that each failure is tried against the same two old files.
    files_.add_file("job.dta", "old parameters");
    files_.add_file("job.pcx", "old picture");
    // This write and those after it fail; 0 switches the fault off again. Raising the number by
    // one each round moves the failure through the parameter file and on into the picture.
    files_.fail_writes_from(failing_write);
    const auto failure = save_job_files(names_, params_);
    files_.fail_writes_from(0);
    if (!failure) break;  // more writes than the save needs: nothing failed
    const std::string error = failure->to_text();
    ++failed_saves;
    EXPECT_EQ(files_.contents("job.dta"), "old parameters");
    EXPECT_EQ(files_.contents("job.pcx"), "old picture");
    EXPECT_EQ(files_.file_names(), (std::vector<std::string>{"job.dta", "job.pcx"}));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(error.find(".new"), std::string::npos) << "message names the staging file: " << error;
  }
  // Without this, a loop that left on its first round would pass with nothing checked.
  EXPECT_GE(failed_saves, 3);
}

TEST_F(JobFilesTest, AFullDiskIsToldByTheJobFileItStoppedAndTheSystemsReason) {
  struct Case {
    int failing_write;
    const char* file;
  };
  // The parameter file takes nine writes, its sync the tenth; the picture comes after.
  for (const Case c : {Case{1, "job.dta"}, Case{9, "job.dta"}, Case{10, "job.pcx"}}) {
    SCOPED_TRACE(c.failing_write);
    files_.fail_writes_from(c.failing_write);
    const auto failure = save_job_files(names_, params_);
    files_.fail_writes_from(0);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->file, c.file);
    EXPECT_EQ(failure->action, "cannot write");
    EXPECT_EQ(failure->reason, "No space left on device");
  }
}

// The picture is written while the parameter file's data goes to the disk; when that fails, the
// parameter file is told, before any failure of the picture, and neither file is replaced.
TEST_F(JobFilesTest, AParameterFileThatDoesNotReachTheDiskIsToldFirstAndReplacesNothing) {
  struct Case {
    const char* name;
    int failing_write;  // 0: none
    // A directory made under the picture's staging name, so that the file cannot be created there;
    // nullptr for none.
    const char* blocked_picture;
  };
  const Case cases[] = {
      {"picture written", 0, nullptr},
      {"picture write failing too", 10, nullptr},
      {"picture blocked too", 0, "job.pcx.new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.add_file("job.dta", "old parameters");
    files.add_file("job.pcx", "old picture");
    if (c.blocked_picture != nullptr) files.add_directory(c.blocked_picture);
    files.fail_syncs_of("job.dta.new");
    // From the tenth write on, the parameter file's own nine succeed and only its sync and the
    // picture fail. The message has to be the same in all three cases, whatever became of the
    // picture.
    files.fail_writes_from(c.failing_write);
    EXPECT_EQ(failure_text(save_job_files(names_, params_)),
              "job.dta: cannot write: Input/output error");
    EXPECT_EQ(files.contents("job.dta"), "old parameters");
    EXPECT_EQ(files.contents("job.pcx"), "old picture");
    // The list holds files only: the directory job.pcx.new is still there in the last case but
    // does not show.
    EXPECT_EQ(files.file_names(), (std::vector<std::string>{"job.dta", "job.pcx"}));
  }
}

TEST_F(JobFilesTest, BlockedTargetsAreReportedBeforeAnythingIsReplaced) {
  files_.add_file("job.dta", "old parameters");
  files_.add_directory("job.pcx");
  // The parameter file could be written here, yet it has to stay as it was: the blocked picture
  // must be found before the first rename.
  auto failure = save_job_files(names_, params_);
  EXPECT_TRUE(failure.has_value());
  EXPECT_EQ(failure_text(failure), "job.pcx: cannot create: Is a directory");
  EXPECT_EQ(files_.contents("job.dta"), "old parameters");
  EXPECT_EQ(files_.file_names(), (std::vector<std::string>{"job.dta"}));

  // The directory is still in the picture's place, so now both targets are blocked and the
  // parameter file is the one told. A rename alone would not notice the read-only file, since
  // POSIX asks for write permission on the directory and not on the file replaced; the save has to
  // look for itself.
  files_.make_read_only("job.dta");
  failure = save_job_files(names_, params_);
  EXPECT_TRUE(failure.has_value());
  EXPECT_EQ(failure_text(failure), "job.dta: cannot create: Permission denied");
  EXPECT_EQ(files_.contents("job.dta"), "old parameters");
}

TEST_F(JobFilesTest, AStagingFileThatCannotBeCreatedIsToldAsItsJobFile) {
  files_.add_file("job.dta", "old parameters");
  // The place of job.pcx itself is free; only its staging name is taken. The user knows nothing of
  // that name, so the message gives job.pcx.
  files_.add_directory("job.pcx.new");
  const auto failure = save_job_files(names_, params_);
  EXPECT_TRUE(failure.has_value());
  EXPECT_EQ(failure_text(failure), "job.pcx: cannot create: Is a directory");
  EXPECT_EQ(files_.contents("job.dta"), "old parameters");
}

TEST_F(JobFilesTest, TheCheckBeforeTheScanFindsWhatTheSaveWouldMeetAndLeavesNoFile) {
  struct Case {
    const char* name;
    const char* directory;  // made in this place
    const char* read_only;  // a job file made read-only
    const char* error;      // empty: the save can go ahead
  };
  const Case cases[] = {
      {"nothing in the way", nullptr, nullptr, ""},
      {"a read-only parameter file", nullptr, "job.dta",
       "job.dta: cannot create: Permission denied"},
      {"a read-only picture file", nullptr, "job.pcx", "job.pcx: cannot create: Permission denied"},
      {"a directory as the picture file", "job.pcx", nullptr,
       "job.pcx: cannot create: Is a directory"},
      {"a directory as a staging file", "job.dta.new", nullptr,
       "job.dta: cannot create: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.add_file("job.dta", "old parameters");
    if (c.directory != nullptr) files.add_directory(c.directory);
    if (c.read_only != nullptr) {
      // For job.dta this replaces the old contents set above; the file has to exist before it can
      // be made read-only.
      files.add_file(c.read_only, "kept");
      files.make_read_only(c.read_only);
    }
    // Taken after the obstacles are in place, so a staging file left by the check, or a job file
    // it removed, shows as a difference.
    const std::vector<std::string> before = files.file_names();
    const auto failure = job_files_can_be_saved(names_);
    EXPECT_EQ(!failure.has_value(), std::string(c.error).empty());
    EXPECT_EQ(failure_text(failure), c.error);
    EXPECT_EQ(files.file_names(), before);
    // What the check lets through, the save does.
    if (std::string(c.error).empty()) {
      EXPECT_EQ(failure_text(save_job_files(names_, params_)), "");
    }
  }
}

TEST(FindJobFilesTest, TakesANameThatDiffersOnlyInCaseWhenTheExactOneIsMissing) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool found;
    // Compared only when found is true; after a failure the test asks nothing of the names.
    JobFileNames names;
    const char* error;
  };
  const Case cases[] = {
      {"none", {}, true, {"job.dta", "job.pcx"}, ""},
      {"exact names", {"job.dta", "job.pcx", "JOB.DTA"}, true, {"job.dta", "job.pcx"}, ""},
      {"DOS names", {"JOB.DTA", "Job.Pcx"}, true, {"JOB.DTA", "Job.Pcx"}, ""},
      {"exact parameter file, DOS picture",
       {"job.dta", "JOB.PCX"},
       true,
       {"job.dta", "JOB.PCX"},
       ""},
      {"other names are not candidates",
       {"JOBS.DTA", "job.dta.new", "JOB.DTA.NEW"},
       true,
       {"job.dta", "job.pcx"},
       ""},
      {"two candidates",
       {"JOB.DTA", "Job.dta"},
       false,
       {},
       "job.dta: several files differ "
       "from this name only in case: JOB.DTA, Job.dta; rename all but one"},
      {"two picture candidates",
       {"JOB.DTA", "JOB.PCX", "job.PCX"},
       false,
       {},
       "job.pcx: several "
       "files differ from this name only in case: JOB.PCX, job.PCX; rename all but one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    for (const std::string& name : c.files) files.add_file(name, "");
    // Present in each case, so it would count against the others if directories were looked at:
    // with Job.Pcx it would make two candidates and turn the DOS names case into a failure.
    files.add_directory("JOB.pcx");  // a directory is never a job file
    JobFileNames names;
    // Each of the two files is looked up by itself: an exact name wins, else a single one that
    // differs in case, else the plain name for a file still to be made. Two candidates are an
    // error, as picking one would be a guess.
    const auto failure = find_job_files("job", names);
    EXPECT_EQ(!failure.has_value(), c.found);
    EXPECT_EQ(failure_text(failure), c.error);
    if (c.found) {
      EXPECT_EQ(names.parameter_file, c.names.parameter_file);
      EXPECT_EQ(names.picture_file, c.names.picture_file);
    }
  }
}

TEST(FindJobFilesTest, LooksOnlyInTheJobsDirectory) {
  MemoryFileSystem files;
  files.add_file("old/JOB.DTA", "");
  // A directory that differs only in case is another directory, and the JOB.PCX below lies outside
  // old/. With no picture found, the name falls back to old/job.pcx.
  files.add_file("OLD/job.pcx", "");
  files.add_file("JOB.PCX", "");
  JobFileNames names;
  ASSERT_EQ(failure_text(find_job_files("old/job", names)), "");
  EXPECT_EQ(names.parameter_file, "old/JOB.DTA");
  EXPECT_EQ(names.picture_file, "old/job.pcx");
}

TEST_F(JobFilesTest, AFailedRenameRemovesTheStagingFiles) {
  files_.add_file("job.dta", "old parameters");
  files_.fail_renames();
  const auto failure = save_job_files(names_, params_);
  EXPECT_TRUE(failure.has_value());
  // The picture's rename comes first, so it is the one that fails and is told. By then both
  // staging files are complete, and both have to go; no job.pcx is left, as there was none before.
  EXPECT_EQ(failure_text(failure), "job.pcx: cannot replace: Input/output error");
  EXPECT_EQ(files_.file_names(), (std::vector<std::string>{"job.dta"}));
  EXPECT_EQ(files_.contents("job.dta"), "old parameters");
}

// A new view's parameter file alone, staged like the saves: written, synced and renamed; on any
// failure nothing is left of it.
TEST_F(JobFilesTest, ANewJobsParameterFileIsStagedAndLeavesNothingWhenItFails) {
  const auto saved = save_parameter_file(names_, params_);
  ASSERT_FALSE(saved) << failure_text(saved);
  EXPECT_LT(position_in_log("sync job.dta.new"), position_in_log("rename job.dta.new job.dta"));
  // No job.pcx and no staging file: a new view gets its parameters only.
  EXPECT_EQ(files_.file_names(), (std::vector<std::string>{"job.dta"}));
  EXPECT_EQ(files_.contents("job.dta").substr(0, 25), " 2.50000000000000E+0000\r\n");

  const struct {
    const char* name;
    // Run on the fresh file system just before the save, to set up one fault.
    std::function<void(MemoryFileSystem&)> fault;
    // With nullptr only the start of the message is checked, that it names job.dta.
    const char* error;
  } cases[] = {
      {"a failed write", [](MemoryFileSystem& files) { files.fail_writes_from(1); }, nullptr},
      {"a failed rename", [](MemoryFileSystem& files) { files.fail_renames(); },
       "job.dta: cannot replace: Input/output error"},
      {"a directory in its place", [](MemoryFileSystem& files) { files.add_directory("job.dta"); },
       "job.dta: cannot create: Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;  // in place of files_ until the end of the case
    c.fault(files);
    const auto failure = save_parameter_file(names_, params_);
    EXPECT_TRUE(failure.has_value());
    const std::string error = failure_text(failure);
    if (c.error != nullptr) {
      EXPECT_EQ(error, c.error);
    }
    // rfind from position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(error.rfind("job.dta: ", 0), 0u) << error;
    EXPECT_FALSE(files.exists("job.dta.new"));
    // Holds for the directory case too, as exists answers for files and not for the directory put
    // there.
    EXPECT_FALSE(files.exists("job.dta"));
  }
}

}  // namespace
