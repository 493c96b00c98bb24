// What the export does when it cannot: a malformed command line, a job it cannot read, an output
// it cannot write, a signal. Each ends with its exit code and one message, and no output file
// and no staging file is left behind; an earlier file of the output's name stays as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "export_fixture.h"

namespace {

using namespace export_testing;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::shell_quoted;
using testing_support::write_file;

// A finished cheap job, made once and copied into each test's directory.
void put_job(const TemporaryDirectory& directory) {
  // The lambda runs on the first call only, and later calls reuse the two strings, so each
  // directory gets the same bytes. A failed make_job is therefore reported just once, in whichever
  // test calls first. The check is EXPECT_EQ because ASSERT_EQ returns without a value, which a
  // function returning a pair cannot do.
  static const std::pair<std::string, std::string> files = [] {
    TemporaryDirectory scratch;
    JobValues values;
    // One iteration instead of the fixture's three keeps the run short; the other six values stay
    // at their defaults.
    values.iterations = "1";
    EXPECT_EQ(make_job(scratch, "job", values).exit_code, 0);
    return std::pair{read_file(scratch.file("job.dta")), read_file(scratch.file("job.pcx"))};
  }();
  write_file(directory.file("job.dta"), files.first);
  write_file(directory.file("job.pcx"), files.second);
}

// Each case runs in a fresh directory, and the listings before and after must agree. A listing
// holds names only, so it shows files that appear or vanish, not changed contents.
TEST(ExportFailureTest, MalformedCommandLineEndsWithCode1AndWritesNothing) {
  struct Case {
    std::vector<std::string> arguments;
    // A part of the error text that must be found in it, not the whole message.
    const char* message;
  };
  // Sizes fail on a zero side, a side of 65536 (one more than 16 bits hold), a missing side, a
  // sign, a space, a capital X or text left over after the second number. An option that needs a
  // fresh render, such as --supersample without --size, must be answered with the name of the
  // missing --size. The names ./job.dta and link.png show that the job's files must be recognised
  // by what a path leads to, not by its spelling.
  const Case cases[] = {
      {{}, "JOB is required"},
      {{"job", "other"}, "other"},
      {{"job", "--size", "0x480"}, "--size"},
      {{"job", "--size", "640x0"}, "--size"},
      {{"job", "--size", "65536x480"}, "--size"},
      {{"job", "--size", "640x65536"}, "--size"},
      {{"job", "--size", "640"}, "--size"},
      {{"job", "--size", "640x"}, "--size"},
      {{"job", "--size", "x480"}, "--size"},
      {{"job", "--size", "+640x480"}, "--size"},
      {{"job", "--size", "-640x480"}, "--size"},
      {{"job", "--size", "640x480x2"}, "--size"},
      {{"job", "--size", "640 x480"}, "--size"},
      {{"job", "--size", "640X480"}, "--size"},
      {{"job", "--size"}, "--size"},
      {{"job", "--size", "64x48", "--supersample", "0"}, "--supersample"},
      {{"job", "--size", "64x48", "--supersample", "9"}, "--supersample"},
      {{"job", "--size", "64x48", "--supersample", "two"}, "--supersample"},
      {{"job", "--supersample", "2"}, "--size"},
      {{"job", "--stretch"}, "--size"},
      {{"job", "--size", "64x48", "--stretch", "yes"}, "yes"},
      {{"job", "--colour"}, "--colour"},
      {{"job", "--output", ""}, "--output"},
      {{"job", "--output"}, "--output"},
      {{"job", "--output", "job.pcx"}, "job.pcx: is one of the job's own files"},
      {{"job", "--output", "./job.dta"}, "./job.dta: is one of the job's own files"},
      {{"job", "--output", "job.pcx.new"}, "job.pcx.new: is one of the job's own files"},
      {{"job", "--output", "job.dta"}, "job.dta: is one of the job's own files"},
      {{"job", "-o", "link.png"}, "link.png: is one of the job's own files"},
      // A mean of exponents is not an exponent; a map is a file of its own, not the PNG.
      {{"job", "--exponents", "m.exr", "--size", "64x48", "--supersample", "2"}, "--supersample"},
      {{"job", "--exponents", "m.exr", "--size", "64x48", "--supersample", "1"}, "--supersample"},
      {{"job", "--exponents", "m.exr", "-o", "m.png"}, "--output"},
      {{"job", "--exponents"}, "--exponents"},
      {{"job", "--exponents", ""}, "file name"},
      {{"job", "--exponents", "job.dta"}, "job.dta: is one of the job's own files"},
      {{"job", "--exponents", "job.pcx.new"}, "job.pcx.new: is one of the job's own files"},
      {{"job", "--exponents", "m.exr", "--stretch"}, "--size"},
      {{"--from"}, "--from"},
      {{"--from", "m.exr", "job"}, "--from"},
      {{"--from", "m.exr", "--size", "64x48"}, "--size"},
      {{"--from", "m.exr", "--supersample", "2"}, "--size"},
      {{"--from", "m.exr", "--exponents", "n.exr"}, "--exponents"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& argument : c.arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    TemporaryDirectory directory;
    put_job(directory);
    // The link's target is relative, so it leads to job.pcx in the same directory. It must exist
    // before the first listing is taken, or the two listings would differ in every case.
    ASSERT_EQ(::symlink("job.pcx", directory.file("link.png").c_str()), 0);
    const std::string before = listing(directory);
    const ProcessResult result = run_export(directory, c.arguments);
    EXPECT_EQ(result.exit_code, 1);
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix.
    EXPECT_EQ(result.errors.rfind("lyapunov-export: ", 0), 0u) << result.errors;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    EXPECT_EQ(listing(directory), before);
  }
}

TEST(ExportFailureTest, HelpAndVersionEndWithCode0) {
  // The directory stays empty: neither option may need a job, and the last check shows that
  // neither writes a file.
  TemporaryDirectory directory;
  const ProcessResult help = run_export(directory, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // Every option, with its argument named as its description names it.
  for (const char* option :
       {"  JOB  ", "  --size WIDTHxHEIGHT  ", "  --stretch  ", "  --supersample N  ",
        "  -o,--output FILE  ", "  --exponents FILE  ", "  --from FILE  ", "  --version  ",
        "  --job VALUES  ", "  --movie  ", "  --frames N  ", "  --frame-range A-B  ", "  --fps N  ",
        "  --quality Q  ", "  --batch FILE  "}) {
    // The two spaces on either side are part of the match, so an option passes only if its name
    // and argument stand as a complete column entry.
    EXPECT_NE(help.output.find(option), std::string::npos) << option << "\n" << help.output;
  }
  // Nothing of the parser's own: its type names, its checks' texts, its notes and its words.
  for (const char* noise : {"TEXT", "UINT", "INT", "FLOAT", "REQUIRED", "Needs", "Excludes",
                            " in [", "Print this", "Display program"}) {
    // The search is case-sensitive and finds parts of words: "Print" does not match INT, but a
    // capitalised word such as POINT in a description would.
    EXPECT_EQ(help.output.find(noise), std::string::npos) << noise << "\n" << help.output;
  }
  std::istringstream lines(help.output);
  // The limit of 80 counts bytes without the line end, so a character outside ASCII would count
  // more than once.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  const ProcessResult version = run_export(directory, {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output, "lyapunov-export 1.0\n");
  EXPECT_EQ(listing(directory), "");
}

// A malformed parameter file, or one that ends before its ninth value, gives lyapunov's own
// message, after the export's name.
TEST(ExportFailureTest, MalformedParameterFileGivesLyapunovsMessageAndCode2) {
  // In order: an empty file, two values, eight values, then files with one bad value each. The
  // last of these has an exponent of 99999, where a double ends near 308.
  const char* const kMalformed[] = {
      "",
      " 2.5\r\n 3.4\r\n",
      " 2.5\r\n 3.4\r\n 3.4\r\n 4\r\n0\r\n480\r\nAB\r\n0.5\r\n",
      " 2.50000000000000E+0000\r\n 3.4\r\n1.5x\r\n4\r\n0\r\n0\r\nAB\r\n0.5\r\n1\r\n",
      "abc\r\n",
      " 2.5\r\n 3.4\r\n 3.4\r\n 4\r\n12a\r\n0\r\nAB\r\n0.5\r\n1\r\n",
      " 2.5\r\n 3.4\r\n 3.4\r\n 4\r\n0\r\n0\r\nAB\r\n0.5\r\n$fffffffff\r\n",
      " 2.5\r\n 3.4\r\n 3.4\r\n 4e99999\r\n0\r\n0\r\nAB\r\n0.5\r\n1\r\n",
  };
  for (const char* text : kMalformed) {
    SCOPED_TRACE(text);
    // Both ways of exporting must report the parameter file. There is no job.pcx here, so the
    // plain export has to reject job.dta before it misses the picture file.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"job"}, std::vector<std::string>{"job", "--size", "8x6"}}) {
      TemporaryDirectory directory;
      write_file(directory.file("job.dta"), text);
      // No program is set, so run_program starts lyapunov itself, as in make_job. Its message
      // serves as the expected text, which keeps the wording out of this test.
      ProcessOptions lyapunov;
      lyapunov.directory = directory.path();
      lyapunov.arguments = {"job"};
      const ProcessResult reference = testing_support::run_program(lyapunov);
      ASSERT_EQ(reference.exit_code, 2);
      ASSERT_EQ(reference.errors.rfind("lyapunov: ", 0), 0u);

      const ProcessResult result = run_export(directory, arguments);
      EXPECT_EQ(result.exit_code, 2);
      // "lyapunov: " is ten characters long, so substr(10) leaves the bare message: "lyapunov: X"
      // becomes "lyapunov-export: X". The prefix check above must stay an ASSERT, since substr
      // throws on a shorter string.
      EXPECT_EQ(result.errors, "lyapunov-export: " + reference.errors.substr(10));
      EXPECT_EQ(listing(directory), "job.dta\n");
    }
  }
}

TEST(ExportFailureTest, JobFilesThatCannotBeReadGiveCode2) {
  struct Case {
    const char* what;
    bool parameter_file;
    bool picture_file;
    // Needs picture_file to be false, because mkdir fails while a file of that name is still
    // there.
    bool picture_is_directory;
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {"no job",
       false,
       false,
       false,
       {"job"},
       "lyapunov-export: job.dta: cannot open: No such file or directory\n"},
      {"no job, fresh render",
       false,
       false,
       false,
       {"job", "--size", "8x6"},
       "lyapunov-export: job.dta: cannot open: No such file or directory\n"},
      {"no picture file",
       true,
       false,
       false,
       {"job"},
       "lyapunov-export: job.pcx: cannot open: No such file or directory\n"},
      {"a directory for the picture file",
       true,
       false,
       true,
       {"job"},
       "lyapunov-export: job.pcx: cannot open: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory;
    // Every case starts from the complete job and then takes files away, so the flags tell what is
    // left.
    put_job(directory);
    if (!c.parameter_file) ::unlink(directory.file("job.dta").c_str());
    if (!c.picture_file) ::unlink(directory.file("job.pcx").c_str());
    if (c.picture_is_directory) {
      ASSERT_EQ(::mkdir(directory.file("job.pcx").c_str(), 0755), 0);
    }
    const std::string before = listing(directory);
    const ProcessResult result = run_export(directory, c.arguments);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.errors, c.message);
    EXPECT_EQ(listing(directory), before);
  }
  // Without the picture file a fresh render has all it needs.
  TemporaryDirectory directory;
  put_job(directory);
  ::unlink(directory.file("job.pcx").c_str());
  EXPECT_EQ(run_export(directory, {"job", "--size", "8x6"}).exit_code, 0);
  // Without --output the PNG takes the job's name, here job.png.
  EXPECT_EQ(listing(directory), "job.dta\njob.png\n");
}

TEST(ExportFailureTest, OutputThatCannotBeWrittenGivesCode3AndLeavesNothing) {
  struct Case {
    const char* what;
    const char* output;
    // When empty, the ordinary export runs; otherwise the build with fault seams runs with these
    // settings in its environment.
    std::map<std::string, std::string> fault_settings;
    const char* message;
  };
  // The messages name the output as the user gave it, even where the obstacle is the staging file
  // out.png.new. The case that fails at write 3 needs a picture that takes at least three writes;
  // a smaller one would be finished before the fault.
  const Case cases[] = {
      {"no such directory",
       "missing/out.png",
       {},
       "lyapunov-export: missing/out.png: cannot create: No such file or directory\n"},
      {"a directory in its place",
       "place",
       {},
       "lyapunov-export: place: cannot create: Is a directory\n"},
      // Renamed onto, a pipe (or a device such as /dev/null) would become a regular file.
      {"a pipe in its place",
       "pipe",
       {},
       "lyapunov-export: pipe: cannot create: Not a regular file\n"},
      {"a directory in its staging file's place",
       "out.png",
       {},
       "lyapunov-export: out.png: cannot create: Is a directory\n"},
      // The first write is the header; later ones fail part way through the rows.
      {"full disk at once",
       "out.png",
       {{"LYAPUNOV_FAULT_WRITE", "1"}},
       "lyapunov-export: out.png: cannot write: No space left on device\n"},
      {"full disk later",
       "out.png",
       {{"LYAPUNOV_FAULT_WRITE", "3"}},
       "lyapunov-export: out.png: cannot write: No space left on device\n"},
  };
  // Every mode is run against every case, 3 times 6 runs, so all three ways of writing a file must
  // fail alike.
  struct Mode {
    const char* name;
    const char* output_option;
    std::vector<std::string> arguments;
  };
  const Mode modes[] = {
      {"the picture file", "--output", {}},
      {"fresh render", "--output", {"--size", "1280x960"}},
      {"exponent map", "--exponents", {"--size", "1280x960"}},
  };
  for (const Mode& mode : modes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << mode.name);
      TemporaryDirectory directory;
      put_job(directory);
      // The directory and the pipe are made for every case, used or not, so they belong to both
      // listings.
      ASSERT_EQ(::mkdir(directory.file("place").c_str(), 0755), 0);
      ASSERT_EQ(::mkfifo(directory.file("pipe").c_str(), 0644), 0);
      // The case is recognised by the word "staging" in its description. If that text is reworded,
      // the directory is not made and the export meets no obstacle.
      if (std::string(c.what).find("staging") != std::string::npos) {
        ASSERT_EQ(::mkdir(directory.file("out.png.new").c_str(), 0755), 0);
      }
      const std::string before = listing(directory);
      // The third mode, for example, gives: job --exponents out.png --size 1280x960. The map's
      // file thus gets a .png name as well.
      std::vector<std::string> arguments = {"job", mode.output_option, c.output};
      arguments.insert(arguments.end(), mode.arguments.begin(), mode.arguments.end());
      const ProcessResult result =
          c.fault_settings.empty() ? run_export(directory, arguments)
                                   : run_export_with_faults(directory, arguments, c.fault_settings);
      EXPECT_EQ(result.exit_code, 3);
      EXPECT_EQ(result.errors, c.message);
      EXPECT_EQ(listing(directory), before);
      // The listing would look the same if a regular file had taken the pipe's name, so the file
      // type is checked separately.
      struct stat pipe_status {};
      ASSERT_EQ(::stat(directory.file("pipe").c_str(), &pipe_status), 0);
      EXPECT_TRUE(S_ISFIFO(pipe_status.st_mode)) << "the pipe is still a pipe";
    }
  }
}

TEST(ExportFailureTest, FailedExportKeepsTheEarlierFile) {
  TemporaryDirectory directory;
  put_job(directory);
  write_file(directory.file("out.png"), "the earlier picture");
  // The fifth write fails when part of the picture is already out, so a partial file exists at
  // that moment and must not reach out.png.
  const ProcessResult result = run_export_with_faults(
      directory, {"job", "-o", "out.png", "--size", "640x480"}, {{"LYAPUNOV_FAULT_WRITE", "5"}});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(read_file(directory.file("out.png")), "the earlier picture");
  EXPECT_EQ(listing(directory), "job.dta\njob.pcx\nout.png\n");
  // Once the disk has room the same command replaces it.
  ASSERT_EQ(run_export(directory, {"job", "-o", "out.png", "--size", "640x480"}).exit_code, 0);
  // The earlier text is no PNG, so a successful read proves that the file was replaced.
  EXPECT_TRUE(read_png(directory.file("out.png")).has_value());
}

// A signal during a long render: the process ends by that signal, as the shell expects, and
// takes its staging file with it.
TEST(ExportFailureTest, SignalDuringTheRenderLeavesNothing) {
  struct Case {
    int signal_number;
    std::vector<std::string> arguments;
    // The staging file's name, the output's name with .new added. Its appearance tells the test
    // that the export is under way.
    const char* stage;
  };
  const std::vector<std::string> picture = {"slow", "--size", "2560x1920"};
  const Case cases[] = {
      {SIGINT, picture, "slow.png.new"},
      {SIGTERM, picture, "slow.png.new"},
      {SIGHUP, picture, "slow.png.new"},
      {SIGINT, {"slow", "--size", "2560x1920", "--exponents", "slow.exr"}, "slow.exr.new"},
  };
  for (const Case& c : cases) {
    const int signal_number = c.signal_number;
    SCOPED_TRACE(testing::Message() << strsignal(signal_number) << ", " << c.stage);
    TemporaryDirectory directory;
    // These files are not used by the export of slow; they must still be there afterwards. The job
    // slow has no picture file, which a fresh render does not need.
    put_job(directory);
    // The sample job at 16 times its pixels and 10 times its iterations: seconds of work on
    // any machine, so that the signal always comes during the render.
    write_parameter_file(
        directory.file("slow.dta"),
        {" 2.50000000000000E+0000", " 3.40000000000000E+0000", " 3.40000000000000E+0000",
         " 4.00000000000000E+0000", "0", "0", "AB", " 5.00000000000000E-0001", "4000"});
    ProcessOptions options;
    options.program = LYAPUNOV_EXPORT_BINARY;
    options.directory = directory.path();
    options.arguments = c.arguments;
    const std::string stage = directory.file(c.stage);
    bool staged = false;
    options.while_running = [&](pid_t child, int) {
      // The wait is bounded, so an export that never makes its staging file fails the test instead
      // of hanging it. The steady clock is not moved by changes of the system time.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!file_exists(stage) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // The result is only noted here and checked after the run, so the signal is sent in either
      // case and the child does not run on.
      staged = file_exists(stage);
      // A short pause lets the export get from creating the file into the render.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::kill(child, signal_number);
    };
    const ProcessResult result = testing_support::run_program(options);
    EXPECT_TRUE(staged);
    // The signal itself must end the process: for SIGINT, an ordinary exit with code 130 would not
    // pass.
    EXPECT_EQ(result.signal, signal_number) << "exit code " << result.exit_code;
    EXPECT_EQ(listing(directory), "job.dta\njob.pcx\nslow.dta\n");
  }
}

TEST(ExportFailureTest, FullFileSystemLeavesNothing) {
  TemporaryDirectory place;
  // A small file system of its own, which needs the right to mount.
  if (std::system(("mount -t tmpfs -o size=64k lyapunov-export-test " + shell_quoted(place.path()) +
                   " 2>/dev/null")
                      .c_str()) != 0) {
    GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  }
  // The job is copied after mounting, because the mount hides whatever the directory held before.
  put_job(place);
  const std::string before = listing(place);
  // At three bytes a pixel this picture is 9,437,184 bytes before compression, against 65,536 for
  // the whole file system. The ordinary export runs here, and the error comes from the kernel.
  const ProcessResult result = run_export(place, {"job", "--size", "2048x1536"});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.errors, "lyapunov-export: job.png: cannot write: No space left on device\n");
  EXPECT_EQ(listing(place), before);
  // Unmounting comes after the last listing, which must still see the small file system, and
  // before the directory object goes out of scope. The checks above are EXPECTs so that a failure
  // still gets here.
  std::system(("umount " + shell_quoted(place.path())).c_str());
}

}  // namespace

namespace {

using namespace export_testing;
using testing_support::read_file;

TEST(ExportFailureTest, NoMemoryForThePictureFileBufferGivesCode203) {
  TemporaryDirectory directory;
  put_job(directory);
  // No --size is given, so the export takes the way through the picture file, where the limited
  // heap must run out.
  const ProcessResult result =
      run_export_with_faults(directory, {"job"}, {{"LYAPUNOV_HEAP_LIMIT", "1000"}});
  EXPECT_EQ(result.exit_code, 203);
  // This message is expected on standard output, not with the errors. What follows "at " is left
  // unchecked.
  EXPECT_EQ(result.output.rfind("Runtime error 203 at ", 0), 0u) << result.output;
  EXPECT_EQ(listing(directory), "job.dta\njob.pcx\n");
}

// lyapunov's display settings are its own: the export reads the picture file all the same.
TEST(ExportFailureTest, DisplaySettingsPlayNoPart) {
  // Even a meaningless setting must have no effect, neither an error nor a changed picture.
  for (const char* card : {"none", "no112", "setfail", "granularity=4,pitch=2048", "nonsense"}) {
    SCOPED_TRACE(card);
    TemporaryDirectory directory;
    put_job(directory);
    const ProcessResult result =
        run_export(directory, {"job"}, {{"LYAPUNOV_VBE", card}, {"LYAPUNOV_DISPLAY", "window"}});
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    const auto png = read_png(directory.file("job.png"));
    ASSERT_TRUE(png.has_value());
    // A PCX header is 128 bytes long, and the encoded planes follow it. Comparing inside
    // EXPECT_TRUE gives a plain failure, where EXPECT_EQ would try to print the pixels of both
    // pictures.
    EXPECT_TRUE(
        png->picture.pixels ==
        pcx_testing::decode_planes(read_file(directory.file("job.pcx")).substr(128), 640, 480));
  }
}

}  // namespace
