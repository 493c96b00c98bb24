// Zoom movies as PNG frames, run as a user runs them: the keyframes are the single exports
// pixel for pixel, frames already made are kept, and any split of the frames gives the same
// files as one run, whether the runs follow each other, run side by side or are killed.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "export/movie_path.h"
#include "movie_fixture.h"
#include "param_file/typed_values.h"

namespace {

using export_testing::read_png;
using namespace movie_testing;

// The parsed job is dereferenced unchecked, so pass only text that is a valid inline job, as the
// keyframe constants are.
FractalParams values(const std::string& text) { return *read_typed_job(text).params; }

// Builds the command line that the tests share. The options come last, so a caller can append more
// of them, such as a palette or a frame range, without disturbing the keyframes.
std::vector<std::string> movie_arguments(const std::vector<std::string>& keyframes,
                                         const std::string& frames, const std::string& size,
                                         const std::string& output) {
  std::vector<std::string> arguments = {"--movie"};
  for (const std::string& keyframe : keyframes) {
    // A comma tells inline numbers from a name: "2.5,3.4,3.4,4,AB,0.5,60" gets "--job" in front,
    // while "tenth" goes in bare and is looked up as tenth.dta.
    if (keyframe.find(',') != std::string::npos) arguments.push_back("--job");
    arguments.push_back(keyframe);
  }
  for (const std::string& word : {std::string("--frames"), frames, std::string("--size"), size,
                                  std::string("--output"), output}) {
    arguments.push_back(word);
  }
  return arguments;
}

// Makes a movie of 9 frames, then exports each keyframe alone at the same size and with the same
// colour options, and compares the two pictures and the bounds stored in their texts.
TEST(MovieExportTest, EachKeyframeIsThatJobsExportPixelForPixel) {
  struct Case {
    const char* what;
    std::vector<std::string> colours;
  };
  const Case cases[] = {
      {"classic", {}},
      {"a palette over a range", {"--palette", "fire", "--range", "-1:0.5"}},
      {"equalised, supersampled", {"--palette", "ice", "--equalize", "--supersample", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory;
    // The middle keyframe by name, from a parameter file, the others inline.
    export_testing::write_parameter_file(
        directory.file("tenth.dta"), {"3.0", "3.09", "3.6", "3.66", "0", "0", "AB", "0.5", "60"});
    std::vector<std::string> arguments =
        movie_arguments({kWhole, "tenth", kHundredth}, "9", "64x48", "zoom-%03d.png");
    arguments.insert(arguments.end(), c.colours.begin(), c.colours.end());
    const ProcessResult movie = run_export(directory, arguments);
    ASSERT_EQ(movie.exit_code, 0) << movie.errors;
    // The path is worked out here from the same keyframes and frame count as the movie, which
    // tells the test which frame files hold the keyframes. It takes kTenth for the middle one, so
    // tenth.dta must hold the same numbers.
    const MoviePath path({values(kWhole), values(kTenth), values(kHundredth)}, 9);
    const std::vector<std::string> keyframes = {kWhole, kTenth, kHundredth};
    for (std::size_t k = 0; k < keyframes.size(); ++k) {
      // Each round exports to the same one.png, so it has to be read back before the next keyframe
      // is exported.
      std::vector<std::string> single = {"--job", keyframes[k], "--size", "64x48", "-o", "one.png"};
      single.insert(single.end(), c.colours.begin(), c.colours.end());
      ASSERT_EQ(run_export(directory, single).exit_code, 0);
      char name[32];
      // The padding must match the movie's own pattern "zoom-%03d.png": frame 8 is zoom-008.png.
      // Even a ten-digit frame number needs only 20 of the 32 bytes.
      std::snprintf(name, sizeof name, "zoom-%03u.png", path.keyframe_frames()[k]);
      const auto frame = read_png(directory.file(name));
      const auto one = read_png(directory.file("one.png"));
      ASSERT_TRUE(frame && one) << name;
      EXPECT_EQ(frame->picture, one->picture) << "keyframe " << k << " at " << name;
      // Frames count from 0 but the total is a plain count, so the last of the nine reads "movie
      // frame 8 of 9".
      EXPECT_EQ(
          frame->texts.at("source"),
          "movie frame " + std::to_string(path.keyframe_frames()[k]) + " of 9, rendered afresh");
      // The bounds are compared as text, so a keyframe slightly off its exact values is caught
      // even where the pixels happen to agree.
      for (const char* key : {"rendered amin", "rendered amax", "rendered bmin", "rendered bmax"}) {
        EXPECT_EQ(frame->texts.at(key), one->texts.at(key)) << key;
      }
    }
  }
}

// Two folders get the same movie, one is then damaged in four ways, and a second run of the same
// command must bring it back to the files of the other.
TEST(MovieExportTest, FramesThatAreThereAreKeptAndTheRestMadeAgain) {
  TemporaryDirectory whole, again;
  const auto arguments = movie_arguments({kWhole, kTenth}, "6", "48x36", "f-%d.png");
  ASSERT_EQ(run_export(whole, arguments).exit_code, 0);
  ASSERT_EQ(run_export(again, arguments).exit_code, 0);
  // One frame gone, one cut short, one from another movie (other texts), and a staging file a
  // killed run left.
  std::remove(again.file("f-1.png").c_str());
  // Half the bytes under the final name: the file exists but is no complete PNG, so a run that
  // looked only for the name would wrongly keep it.
  const std::string cut = testing_support::read_file(again.file("f-2.png"));
  testing_support::write_file(again.file("f-2.png"), cut.substr(0, cut.size() / 2));
  // The other movie has the same size and frame count, so its frame 3 is a complete PNG of the
  // right dimensions that shows the wrong rectangle. It is written under names of its own to leave
  // the f- frames alone until the rename.
  ASSERT_EQ(run_export(again, movie_arguments({kWhole, kHundredth}, "6", "48x36", "other-%d.png"))
                .exit_code,
            0);
  std::rename(again.file("other-3.png").c_str(), again.file("f-3.png").c_str());
  testing_support::write_file(again.file("f-1.png.new"), "half a frame");
  // The other movie's remaining frames must go, or the comparison below would report them as not
  // expected. Frame 3 has already been renamed.
  for (int k = 0; k < 6; ++k) {
    if (k != 3) std::remove(again.file("other-" + std::to_string(k) + ".png").c_str());
  }
  struct stat kept_before {};
  ASSERT_EQ(stat(again.file("f-5.png").c_str(), &kept_before), 0);
  const ProcessResult resumed = run_export(again, arguments);
  ASSERT_EQ(resumed.exit_code, 0) << resumed.errors;
  // This covers the staging file too: a leftover f-1.png.new would be listed as not expected.
  EXPECT_EQ(differing_files(files_in(again.path()), files_in(whole.path())), "");
  struct stat kept_after {};
  ASSERT_EQ(stat(again.file("f-5.png").c_str(), &kept_after), 0);
  // The bytes can't show whether a frame was kept, since one made again has the same bytes. The
  // inode number can: it stays only if the file was not replaced.
  EXPECT_EQ(kept_after.st_ino, kept_before.st_ino) << "a whole frame was made again";
}

TEST(MovieExportTest, AnySplitOfTheFramesGivesTheFilesOfOneRun) {
  TemporaryDirectory one_run;
  const auto arguments = movie_arguments({kWhole, kTenth, kHundredth}, "12", "40x30", "m%02d.png");
  ASSERT_EQ(run_export(one_run, arguments).exit_code, 0);
  const auto expected = files_in(one_run.path());
  // Without this count, a run that wrote too few frames would still serve as the reference for
  // every split.
  ASSERT_EQ(expected.size(), 12u);
  // Both ends of a range belong to it, so "4-4" is one frame. Each split covers 0 to 11 with no
  // gap or overlap, and the last one starts with the later frames.
  const std::vector<std::vector<std::string>> splits = {
      {"0-5", "6-11"}, {"0-3", "4-4", "5-11"}, {"7-11", "0-6"}};
  for (const auto& split : splits) {
    TemporaryDirectory directory;
    // The ranges run side by side, as on several machines sharing a folder.
    std::vector<std::thread> runs;
    // Sized before the threads start, so each thread writes an element of its own and needs no
    // lock. The -1 makes a run that stored no code count as failed.
    std::vector<int> exit_codes(split.size(), -1);
    for (std::size_t i = 0; i < split.size(); ++i) {
      // The index is captured by value because the loop changes it while the threads run.
      // Everything captured by reference outlives them, as they are joined below.
      runs.emplace_back([&, i] {
        auto ranged = arguments;
        ranged.push_back("--frame-range");
        ranged.push_back(split[i]);
        exit_codes[i] = run_export(directory, ranged).exit_code;
      });
    }
    // Joining comes before the codes and files are read, and before the temporary folder goes out
    // of scope.
    for (std::thread& run : runs) run.join();
    for (const int code : exit_codes) EXPECT_EQ(code, 0);
    EXPECT_EQ(differing_files(files_in(directory.path()), expected), "") << split.front();
  }
}

TEST(MovieExportTest, KilledAtAnyMomentTheNextRunFinishesWithTheSameFiles) {
  TemporaryDirectory reference;
  // Keyframes at 300 iterations: frames that take long enough to be killed in, and few enough
  // that the test stays short in the sanitizer builds.
  const auto heavy = movie_arguments({"2.5,3.4,3.4,4,AB,0.5,300", "3.0,3.09,3.6,3.66,AB,0.5,300"},
                                     "10", "64x48", "k-%02d.png");
  // The time of an undisturbed run sets the scale for the kills, so they fall inside the work on
  // slow and fast machines alike.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_export(reference, heavy).exit_code, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto expected = files_in(reference.path());
  // A fixed seed repeats the same fractions from run to run; the moments in seconds still follow
  // the measured time.
  std::mt19937 random(20270102);
  std::uniform_real_distribution<double> moment(0.05, 0.95);
  int kills = 0;
  for (int round = 0; round < 4; ++round) {
    TemporaryDirectory directory;
    // A fraction from 0.05 to 0.95 of the reference time: if that took 10 s, the kill comes
    // between 0.5 s and 9.5 s.
    const double at = moment(random) * seconds;
    const ProcessResult killed = run_export_killed_after(directory, heavy, at);
    // A run that ended before its moment carries no SIGKILL and is not counted, though its folder
    // is still resumed and compared.
    if (killed.signal == SIGKILL) ++kills;
    const ProcessResult resumed = run_export(directory, heavy);
    ASSERT_EQ(resumed.exit_code, 0) << resumed.errors;
    EXPECT_EQ(files_in(directory.path()), expected)
        << "killed after " << at << " s of " << seconds << " (signal " << killed.signal << ")";
  }
  // A run may now and then beat the reference; most must have been killed.
  EXPECT_GE(kills, 2);
}

// The codes fall into three groups: 1 for a command line that makes no sense, 2 for keyframes that
// can't be read or don't fit together, and 3 for output that can't be written.
TEST(MovieExportTest, BadInputEndsWithTheExportsCodesAndNoFrame) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int exit_code;
    const char* said;
  };
  // Each differs from kTenth in one field only, ABB for AB and 61 for 60, so the message can only
  // be about that field.
  const std::string other_sequence = "3.0,3.09,3.6,3.66,ABB,0.5,60";
  const std::string other_count = "3.0,3.09,3.6,3.66,AB,0.5,61";
  const Case cases[] = {
      {"a keyframe missing", movie_arguments({kWhole, "nosuch"}, "5", "32x24", "f%d.png"), 2,
       "nosuch.dta: cannot open"},
      {"a malformed inline keyframe",
       movie_arguments({kWhole, "3.0,3.09,x,3.66,AB,0.5,60"}, "5", "32x24", "f%d.png"), 2,
       "bmin: not a number"},
      {"sequences that differ", movie_arguments({kWhole, other_sequence}, "5", "32x24", "f%d.png"),
       2, "differ in their sequence"},
      {"iteration counts that differ",
       movie_arguments({kWhole, other_count}, "5", "32x24", "f%d.png"), 2,
       "differ in their iteration count"},
      {"one keyframe", movie_arguments({kWhole}, "5", "32x24", "f%d.png"), 1,
       "at least two keyframes"},
      {"a pattern without a number", movie_arguments({kWhole, kTenth}, "5", "32x24", "f.png"), 1,
       "a PNG pattern"},
      {"two numbers", movie_arguments({kWhole, kTenth}, "5", "32x24", "f%d-%d.png"), 1,
       "a PNG pattern"},
      {"fewer frames than keyframes",
       movie_arguments({kWhole, kTenth, kHundredth}, "2", "32x24", "f%d.png"), 1,
       "fewer than the keyframes"},
      {"a folder that is not there",
       movie_arguments({kWhole, kTenth}, "5", "32x24", "nosuch/f%d.png"), 3, "cannot create"},
      {"a video of an odd size", movie_arguments({kWhole, kTenth}, "5", "33x24", "zoom.mp4"), 1,
       "even width and height"},
  };
  // Each case starts in an empty folder, so a count of 0 files rules out staging files as well as
  // frames.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory directory;
    const ProcessResult result = run_export(directory, c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.errors;
    EXPECT_NE(result.errors.find(c.said), std::string::npos) << result.errors;
    EXPECT_EQ(files_in(directory.path()).size(), 0u) << export_testing::listing(directory);
  }
  // Five frames are numbered 0 to 4: "3-5" runs one past the end, "4-2" is backwards and "x" is no
  // range at all.
  const std::vector<std::string> range_cases[] = {
      {"--frame-range", "3-5"}, {"--frame-range", "4-2"}, {"--frame-range", "x"}};
  for (const auto& range : range_cases) {
    TemporaryDirectory directory;
    auto arguments = movie_arguments({kWhole, kTenth}, "5", "32x24", "f%d.png");
    arguments.insert(arguments.end(), range.begin(), range.end());
    const ProcessResult result = run_export(directory, arguments);
    EXPECT_EQ(result.exit_code, 1) << range[1];
    EXPECT_NE(result.errors.find("is not a range A-B of the frames 0-4"), std::string::npos)
        << result.errors;
  }
  // A folder nobody may write: nothing under a frame's name (root writes anywhere).
  if (geteuid() != 0) {
    TemporaryDirectory directory;
    const std::string locked = directory.file("locked");
    // Mode 0555 lets the folder be entered and listed but not written to, so the test can still
    // look inside it afterwards.
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    const ProcessResult result =
        run_export(directory, movie_arguments({kWhole, kTenth}, "5", "32x24", "locked/f%d.png"));
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(files_in(locked).size(), 0u);
  }
}

}  // namespace
