// A movie as a video, as ffprobe and ffmpeg read it: its codec, size and frame count, each frame
// close to the PNG frame of the same movie, and a video that resumes from the frames it keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "movie_fixture.h"

namespace {

using export_testing::read_png;
using namespace movie_testing;
using testing_support::shell_quoted;

constexpr std::uint32_t kWidth = 96, kHeight = 72, kFrames = 8;

bool have_ffmpeg_tools() {
  if (testing_support::have_program("ffprobe") && testing_support::have_program("ffmpeg")) {
    return true;
  }
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";  // then the test fails, as it should there
}

std::vector<std::string> movie(const std::string& output) {
  return {"--movie",
          "--job",
          kWhole,
          "--job",
          kTenth,
          "--frames",
          std::to_string(kFrames),
          "--size",
          std::to_string(kWidth) + "x" + std::to_string(kHeight),
          "-o",
          output};
}

std::string probe(const std::string& path) {
  return testing_support::command_output(
      "ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,nb_read_frames "
      "-of csv=p=0 " +
      shell_quoted(path));
}

double psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
  double squares = 0;
  for (std::size_t i = 0; i < count; ++i) squares += (a[i] - b[i]) * double(a[i] - b[i]);
  return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(count) / squares);
}

class MovieVideoTest : public testing::TestWithParam<std::pair<const char*, const char*>> {};

// The PSNR bounds. A video keeps one colour for 2 x 2 pixels (yuv420p), and these frames have
// colour detail at every pixel: the PNG frames taken through that alone (no encoder) and back
// are 22 dB from themselves. So each decoded frame is held to 30 dB from its PNG taken through
// the same colour sampling (measured here at quality 75: 31.5 dB or more for H.264, 35 dB for
// VP9), and to 20 dB from the PNG itself.
constexpr double kLeastPsnrOfTheEncoder = 30;
constexpr double kLeastPsnr = 20;

// Decoded to RGB as players show them: with the matrix the file is tagged with.
const char kToRgb[] =
    " -vf scale=flags=accurate_rnd+full_chroma_int+bicubic -f rawvideo "
    "-pix_fmt rgb24 -";
// The PNG frames through limited-range BT.709 at one colour for 2 x 2 pixels, and back.
const char kThroughColourSampling[] =
    " -vf scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd+full_chroma_int+bicubic,"
    "format=yuv420p,scale=in_color_matrix=bt709:in_range=tv:flags=accurate_rnd+full_chroma_int+"
    "bicubic -f rawvideo -pix_fmt rgb24 -";

TEST_P(MovieVideoTest, HoldsEveryFrameCloseToItsPng) {
  if (!have_ffmpeg_tools()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  const auto [extension, codec] = GetParam();
  TemporaryDirectory directory;
  const std::string video = std::string("zoom.") + extension;
  const ProcessResult made = run_export(directory, movie(video));
  ASSERT_EQ(made.exit_code, 0) << made.errors;
  EXPECT_EQ(probe(directory.file(video)), std::string(codec) + ",96,72,8\n");
  // The frames' folder goes once the video is whole.
  EXPECT_EQ(export_testing::listing(directory), video + "\n");
  ASSERT_EQ(run_export(directory, movie("f%d.png")).exit_code, 0);
  const std::size_t frame_bytes = std::size_t{3} * kWidth * kHeight;
  const std::string decoded = testing_support::command_output(
      "ffmpeg -v error -i " + shell_quoted(directory.file(video)) + kToRgb);
  const std::string sampled = testing_support::command_output(
      "ffmpeg -v error -i " + shell_quoted(directory.file("f%d.png")) + kThroughColourSampling);
  ASSERT_EQ(decoded.size(), kFrames * frame_bytes);
  ASSERT_EQ(sampled.size(), kFrames * frame_bytes);
  const auto bytes = [](const std::string& text, std::uint32_t k, std::size_t size) {
    return reinterpret_cast<const std::uint8_t*>(text.data()) + k * size;
  };
  for (std::uint32_t k = 0; k < kFrames; ++k) {
    const auto png = read_png(directory.file("f" + std::to_string(k) + ".png"));
    ASSERT_TRUE(png);
    const auto* rgb = reinterpret_cast<const std::uint8_t*>(png->picture.pixels.data());
    EXPECT_GE(psnr(bytes(decoded, k, frame_bytes), bytes(sampled, k, frame_bytes), frame_bytes),
              kLeastPsnrOfTheEncoder)
        << "frame " << k;
    EXPECT_GE(psnr(bytes(decoded, k, frame_bytes), rgb, frame_bytes), kLeastPsnr) << "frame " << k;
  }
}

TEST_P(MovieVideoTest, FrameRangesKeepTheirFramesUntilTheVideoIsWhole) {
  if (!have_ffmpeg_tools()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  const auto [extension, codec] = GetParam();
  TemporaryDirectory one_run, split;
  const std::string video = std::string("zoom.") + extension;
  ASSERT_EQ(run_export(one_run, movie(video)).exit_code, 0);
  auto first_half = movie(video);
  first_half.insert(first_half.end(), {"--frame-range", "4-7"});
  const ProcessResult half = run_export(split, first_half);
  ASSERT_EQ(half.exit_code, 0) << half.errors;
  EXPECT_NE(half.errors.find("the video is made once all 8 frames are there"), std::string::npos)
      << half.errors;
  EXPECT_FALSE(testing_support::file_exists(split.file(video)));
  EXPECT_EQ(files_in(split.file(video + ".frames")).size(), 4u);
  auto rest = movie(video);
  rest.insert(rest.end(), {"--frame-range", "0-3"});
  ASSERT_EQ(run_export(split, rest).exit_code, 0);
  EXPECT_EQ(export_testing::listing(split), video + "\n");
  EXPECT_EQ(probe(split.file(video)), std::string(codec) + ",96,72,8\n");
  // The same pictures as the video made in one run (Matroska gives each file an identifier of
  // its own, so the bytes differ there).
  const auto decoded = [](const std::string& path) {
    return testing_support::command_output("ffmpeg -v error -i " + shell_quoted(path) + kToRgb);
  };
  const std::string pictures = decoded(split.file(video));
  EXPECT_FALSE(pictures.empty());
  EXPECT_TRUE(pictures == decoded(one_run.file(video)))
      << "the split video differs from the one made in one run";
  // A run with the video whole has nothing left to do.
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(split.file(video).c_str(), &before), 0);
  ASSERT_EQ(run_export(split, movie(video)).exit_code, 0);
  ASSERT_EQ(stat(split.file(video).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(export_testing::listing(split), video + "\n");
}

// Ended by SIGTERM while the video is being made, the run leaves neither the video's staging
// file nor a frame's; the frames that were whole stay, and the next run makes the video.
TEST_P(MovieVideoTest, EndedBySignalItLeavesNoStagingFile) {
  if (!have_ffmpeg_tools()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  const auto [extension, codec] = GetParam();
  TemporaryDirectory directory;
  const std::string video = std::string("zoom.") + extension;
  auto slow = movie(video);
  slow[2] = "2.5,3.4,3.4,4,AB,0.5,1500";  // frames long enough to stop the run among them
  slow[4] = "3.0,3.09,3.6,3.66,AB,0.5,1500";
  ProcessOptions options;
  options.program = LYAPUNOV_EXPORT_BINARY;
  options.directory = directory.path();
  options.arguments = slow;
  const std::string second_frame = directory.file(video + ".frames/frame-00001.png");
  options.while_running = [&](pid_t child, int) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!testing_support::file_exists(second_frame) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, SIGTERM);
  };
  const ProcessResult stopped = testing_support::run_program(options);
  if (stopped.signal != SIGTERM) GTEST_SKIP() << "the movie ended before the signal";
  const std::string names =
      testing_support::command_output("cd " + shell_quoted(directory.path()) + " && find . | sort");
  EXPECT_EQ(names.find(".new"), std::string::npos) << names;
  EXPECT_FALSE(testing_support::file_exists(directory.file(video)));
  const ProcessResult resumed = run_export(directory, slow);
  ASSERT_EQ(resumed.exit_code, 0) << resumed.errors;
  EXPECT_EQ(probe(directory.file(video)), std::string(codec) + ",96,72,8\n");
  EXPECT_EQ(export_testing::listing(directory), video + "\n");
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieVideoTest,
                         testing::Values(std::pair{"mp4", "h264"}, std::pair{"webm", "vp9"},
                                         std::pair{"mkv", "h264"}),
                         [](const testing::TestParamInfo<MovieVideoTest::ParamType>& container) {
                           return std::string(container.param.first);
                         });

}  // namespace
