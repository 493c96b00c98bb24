// The whole program against a file system that fails it: a full disk, a read-only file system,
// and directories standing where a job file or its staging file belongs. Each failure must end
// with exit code 2 and a message naming the file and the reason, and must leave the job that
// was there before exactly as it was, so that a later run goes on with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "job_fixture.h"
#include "tmux_session.h"

namespace reliability {
namespace {

using testing_support::directory_listing;
using testing_support::file_exists;
using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::TemporaryDirectory;
using testing_support::write_file;

struct JobFiles {
  std::string parameters;
  std::string picture;
  bool operator==(const JobFiles&) const = default;
};

JobFiles job_files_in(const std::string& directory) {
  return {read_file(directory + "/job.dta"), read_file(directory + "/job.pcx")};
}

// A small file system of its own (a tmpfs), which needs the right to mount.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& size) {
    mounted_ = std::system(("mount -t tmpfs -o size=" + size + " lyapunov-test " +
                            shell_quoted(place_.path()) + " 2>/dev/null")
                               .c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) std::system(("umount " + shell_quoted(place_.path())).c_str());
  }
  bool mounted() const { return mounted_; }
  const std::string& path() const { return place_.path(); }
  bool remount(const char* mode) {
    return std::system(("mount -o remount," + std::string(mode) + " " + shell_quoted(place_.path()))
                           .c_str()) == 0;
  }

  // Takes all the space that is left but `spare` bytes.
  void fill_leaving(std::size_t spare) {
    const std::string filler = place_.path() + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    std::size_t written = 0;
    while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
      written += block.size();
    }
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(written > spare ? written - spare : 0)), 0);
    ::close(fd);
  }
  void free_space() { ::unlink((place_.path() + "/filler").c_str()); }

 private:
  TemporaryDirectory place_;
  bool mounted_ = false;
};

// A job stopped part way, its two files copied to directory.
void put_interrupted_job(const std::string& directory) {
  static const JobFiles files = [] {
    TemporaryDirectory scratch;
    const ProcessResult stopped = job_stopped_part_way(scratch.path());
    EXPECT_EQ(stopped.exit_code, 0) << stopped.errors;
    return job_files_in(scratch.path());
  }();
  write_file(directory + "/job.dta", files.parameters);
  write_file(directory + "/job.pcx", files.picture);
}

// Runs the job once more, stopped by a key: it must go on from the files kept, so the new
// position is no earlier and the pixels done before are still those of the kept picture.
void expect_job_goes_on(const std::string& directory, const JobFiles& kept) {
  const ProcessResult resumed = run_job(directory, kLongAnswers, key_after(0.1));
  ASSERT_EQ(resumed.exit_code, 0) << resumed.errors;
  EXPECT_EQ(resumed.output.find("amin : "), std::string::npos) << "asked as a new job";
  const std::optional<FractalParams> before = parameters_from_text(kept.parameters);
  const std::optional<FractalParams> after = read_parameter_file(directory + "/job.dta");
  ASSERT_TRUE(before && after);
  EXPECT_GE(pixels_done(*after), pixels_done(*before));
  const std::optional<Picture> old_picture = decode_picture(kept.picture);
  const std::optional<Picture> new_picture = decode_picture(read_file(directory + "/job.pcx"));
  ASSERT_TRUE(old_picture && new_picture);
  EXPECT_TRUE(same_pixels_before(*new_picture, *old_picture, pixels_done(*before)));
}

void expect_failure(const ProcessResult& result, const std::string& message) {
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.errors.find(message), std::string::npos) << result.errors;
}

TEST(FileSystemFaultTest, FullDiskKeepsThePreviousJobAndItGoesOnOnceThereIsRoom) {
  struct Case {
    const char* name;
    std::size_t spare_bytes;
    const char* message;
  };
  // With no room the parameter file fails; with a little room the picture file fails.
  for (const Case& c : {Case{"no room", 0, "job.dta: cannot write: No space left on device"},
                        Case{"room for the parameters only", 16384,
                             "job.pcx: cannot write: No space left on device"}}) {
    SCOPED_TRACE(c.name);
    SmallFileSystem disk("4m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    put_interrupted_job(disk.path());
    const JobFiles before = job_files_in(disk.path());
    disk.fill_leaving(c.spare_bytes);

    const ProcessResult failed = run_job(disk.path(), kLongAnswers, key_after(0.1));
    expect_failure(failed, c.message);
    EXPECT_TRUE(job_files_in(disk.path()) == before);
    EXPECT_EQ(directory_listing(disk.path()), "filler\njob.dta\njob.pcx\n");

    disk.free_space();
    expect_job_goes_on(disk.path(), before);
  }
}

TEST(FileSystemFaultTest, NewJobOnAFullDiskLeavesNoFileBehind) {
  SmallFileSystem disk("200k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  // The picture takes more than the whole disk.
  const ProcessResult failed = run_job(disk.path(), kQuickAnswers);
  expect_failure(failed, "job.pcx: cannot write: No space left on device");
  EXPECT_EQ(directory_listing(disk.path()), "");
}

TEST(FileSystemFaultTest, ReadOnlyFileSystemKeepsTheJob) {
  SmallFileSystem disk("4m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  put_interrupted_job(disk.path());
  const JobFiles before = job_files_in(disk.path());
  ASSERT_TRUE(disk.remount("ro"));

  // The job is read, and refused before its scan: the save would fail at the parameter file.
  // On a terminal, where the bell would tell that the scan started.
  const ProcessResult failed =
      run_job(disk.path(), kLongAnswers, {}, {}, testing_support::StreamEnd::kTerminal);
  expect_failure(failed, "job.dta: cannot create: Read-only file system");
  EXPECT_EQ(failed.output.find('\a'), std::string::npos) << "the scan started";
  EXPECT_TRUE(job_files_in(disk.path()) == before);

  ASSERT_TRUE(disk.remount("rw"));
  expect_job_goes_on(disk.path(), before);
}

// A directory where a job file or its staging file belongs: the save is refused before any file
// is replaced, and the directory is left alone.
TEST(FileSystemFaultTest, DirectoryWhereAJobFileBelongs) {
  struct Case {
    const char* directory;
    bool earlier_job;
    const char* message;
  };
  for (const Case& c :
       {Case{"job.dta", false, "job.dta: cannot create: Is a directory"},
        Case{"job.dta.new", true, "Is a directory"}, Case{"job.pcx.new", true, "Is a directory"}}) {
    SCOPED_TRACE(c.directory);
    TemporaryDirectory directory;
    if (c.earlier_job) put_interrupted_job(directory.path());
    const JobFiles before = job_files_in(directory.path());
    ASSERT_EQ(::mkdir(directory.file(c.directory).c_str(), 0755), 0);
    write_file(directory.file(c.directory) + "/inside", "kept");

    // A directory named like the parameter file does not make the job a resumed one.
    const ProcessResult failed = run_job(directory.path(), kLongAnswers, key_after(0.3));
    expect_failure(failed, c.message);
    EXPECT_EQ(read_file(directory.file(c.directory) + "/inside"), "kept");
    if (c.earlier_job) {
      EXPECT_TRUE(job_files_in(directory.path()) == before);
      std::set<std::string> expected = {"job.dta", "job.pcx", c.directory};
      std::string names;
      for (const std::string& name : expected) names += name + "\n";
      EXPECT_EQ(directory_listing(directory.path()), names);
    } else {
      // Not a resumed job (that would fail to open it), and refused before its dialogue.
      EXPECT_EQ(failed.output.find("amin : "), std::string::npos) << failed.output;
      EXPECT_EQ(directory_listing(directory.path()), "job.dta\n");
    }
  }
}

}  // namespace
}  // namespace reliability
