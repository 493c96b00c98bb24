// The video writer's files as FFmpeg's own tools read them back: codec, size, colours, frame
// count and rate, and every frame decoded close to the frame written; and its refusals.
#include "export/video_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/memory_file_system.h"
#include "support/process.h"

namespace {

using testing_support::shell_quoted;
using testing_support::TemporaryDirectory;

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;
constexpr int kFrames = 12;
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 3;

// Smooth waves of red and green that move by a few pixels a frame, over a blue ramp: each frame
// differs clearly from its neighbours, so that a frame out of order or doubled fails the
// comparison, and saturated colours show a wrong colour matrix.
std::vector<std::uint8_t> frame_of(int k) {
  const double pi = std::acos(-1.0);
  std::vector<std::uint8_t> rgb(kFrameBytes);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      std::uint8_t* pixel = &rgb[(std::size_t{y} * kWidth + x) * 3];
      pixel[0] = static_cast<std::uint8_t>(128 + 120 * std::sin(2 * pi * (x + 3.0 * k) / kWidth));
      pixel[1] = static_cast<std::uint8_t>(128 + 120 * std::cos(2 * pi * (y - 2.0 * k) / kHeight));
      pixel[2] = static_cast<std::uint8_t>((x + y) * 255 / (kWidth + kHeight - 2));
    }
  }
  return rgb;
}

double psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
  double squares = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double difference = a[i] - b[i];
    squares += difference * difference;
  }
  if (squares == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(count) / squares);
}

bool have_ffmpeg_tools() {
  if (testing_support::have_program("ffprobe") && testing_support::have_program("ffmpeg")) {
    return true;
  }
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";  // then the test fails, as it should there
}

struct ContainerCase {
  const char* name;
  VideoContainer container;
  const char* codec;  // as ffprobe names it
  double bound_db;    // the least PSNR of any frame at quality 75
};

// Measured at quality 75 on these frames, the least of the twelve (FFmpeg 5.1): H.264 40.5 dB in
// MP4 and Matroska, VP9 41.4 dB in WebM; lossless, the conversion to yuv420p and back alone, 48.0
// dB. The bound leaves 4.5 dB for other encoder versions. A reader taking the BT.601 matrix, or
// ffmpeg's fast conversion to RGB, ends below it (27.0 and 35.5 dB), as does a frame out of order.
const ContainerCase kContainers[] = {
    {"mp4", VideoContainer::mp4, "h264", 36},
    {"mkv", VideoContainer::mkv, "h264", 36},
    {"webm", VideoContainer::webm, "vp9", 36},
};

class VideoWriterFileTest : public ::testing::TestWithParam<ContainerCase> {
 protected:
  void SetUp() override {
    if (!have_ffmpeg_tools()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  }

  // The frames written at the quality, under a staging name that tells nothing of the container.
  std::string write_video(int quality, int fps = 30) {
    const std::string path =
        directory.file("video-" + std::to_string(quality) + "-" + std::to_string(fps) + ".new");
    VideoWriter writer;
    const bool started =
        writer.start(path, GetParam().container, VideoSettings{kWidth, kHeight, fps, quality});
    EXPECT_TRUE(started) << writer.failure()->to_text();
    for (int k = 0; started && k < kFrames; ++k) {
      EXPECT_TRUE(writer.write_frame(frame_of(k).data())) << writer.failure()->to_text();
    }
    EXPECT_TRUE(writer.finish()) << (writer.failure() ? writer.failure()->to_text() : "");
    return path;
  }

  // The least PSNR over the frames as ffmpeg decodes them all to RGB, in order, with the matrix
  // the file is tagged with; 0 when it does not give exactly as many frames as were written.
  static double least_psnr(const std::string& path) {
    const std::string decoded = testing_support::command_output(
        "ffmpeg -v error -i " + shell_quoted(path) +
        " -vf scale=flags=accurate_rnd+full_chroma_int+bicubic -f rawvideo -pix_fmt rgb24 -");
    EXPECT_EQ(decoded.size(), kFrames * kFrameBytes);
    if (decoded.size() != kFrames * kFrameBytes) return 0;
    double least = 99;
    for (int k = 0; k < kFrames; ++k) {
      const auto* frame = reinterpret_cast<const std::uint8_t*>(decoded.data()) +
                          static_cast<std::size_t>(k) * kFrameBytes;
      least = std::min(least, psnr(frame, frame_of(k).data(), kFrameBytes));
    }
    return least;
  }

  TemporaryDirectory directory;
};

// At 25 frames per second, and at 30, which Matroska's millisecond timestamps cannot hold exactly.
TEST_P(VideoWriterFileTest, ReadsBackWithItsCodecSizeRateAndFrames) {
  for (const auto& [fps, duration] : {std::pair{25, "0.480000"}, std::pair{30, "0.400000"}}) {
    SCOPED_TRACE(fps);
    const std::string path = write_video(75, fps);
    const std::string probe = testing_support::command_output(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_name,width,height,pix_fmt,color_range,color_space,r_frame_rate,"
        "nb_read_frames:format=duration -of default=nw=1 " +
        shell_quoted(path));
    EXPECT_EQ(probe, std::string("codec_name=") + GetParam().codec +
                         "\nwidth=64\nheight=48\npix_fmt=yuv420p\ncolor_range=tv\n"
                         "color_space=bt709\nr_frame_rate=" +
                         std::to_string(fps) + "/1\nnb_read_frames=12\nduration=" + duration +
                         "\n");
    EXPECT_GE(least_psnr(path), GetParam().bound_db);
  }
}

// The quality reaches the encoder: a low one gives a smaller file that is visibly worse.
TEST_P(VideoWriterFileTest, LowerQualityGivesASmallerWorseFile) {
  const std::string good = write_video(75);
  const std::string poor = write_video(10);
  const double good_db = least_psnr(good);
  const double poor_db = least_psnr(poor);
  EXPECT_GT(good_db, poor_db + 6);
  EXPECT_LT(testing_support::read_file(poor).size(), testing_support::read_file(good).size());
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoWriterFileTest, ::testing::ValuesIn(kContainers),
                         [](const testing::TestParamInfo<ContainerCase>& test_info) {
                           return std::string(test_info.param.name);
                         });

TEST(VideoContainerTest, ComesFromTheExtensionInAnyCase) {
  const struct {
    const char* name;
    std::optional<VideoContainer> container;
  } cases[] = {
      {"film.mp4", VideoContainer::mp4},
      {"FILM.MP4", VideoContainer::mp4},
      {"a.b/film.WebM", VideoContainer::webm},
      {"film.mkv", VideoContainer::mkv},
      {"film.Mkv", VideoContainer::mkv},
      {"film.png", std::nullopt},
      {"film.mp4.new", std::nullopt},
      {"film.mp4x", std::nullopt},
      {"film.mp", std::nullopt},
      {"mp4", std::nullopt},
      {"film.", std::nullopt},
      {"film.mp4/x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(video_container_of(c.name), c.container) << c.name;
}

// Refused before any file is made, with the cause in the text.
TEST(VideoWriterTest, RefusesSettingsItCannotEncode) {
  const struct {
    VideoSettings settings;
    const char* failure;
  } cases[] = {
      {{63, 48}, "cannot encode 63x48: yuv420p video needs an even width and height"},
      {{64, 47}, "cannot encode 64x47: yuv420p video needs an even width and height"},
      {{1, 1}, "cannot encode 1x1: yuv420p video needs an even width and height"},
      {{0, 48}, "cannot encode 0x48: each side is 2 to 65534 pixels"},
      {{65536, 2}, "cannot encode 65536x2: each side is 2 to 65534 pixels"},
      {{64, 48, 0}, "cannot encode 0 frames per second: the rate is 1 to 240"},
      {{64, 48, 241}, "cannot encode 241 frames per second: the rate is 1 to 240"},
      {{64, 48, 30, -1}, "cannot encode at quality -1: the quality is 0 to 100"},
      {{64, 48, 30, 101}, "cannot encode at quality 101: the quality is 0 to 100"},
  };
  for (const auto& c : cases) {
    for (const VideoContainer container :
         {VideoContainer::mp4, VideoContainer::webm, VideoContainer::mkv}) {
      testing_support::MemoryFileSystem files;
      VideoWriter writer;
      EXPECT_FALSE(writer.start("video.new", container, c.settings));
      ASSERT_TRUE(writer.failure().has_value());
      EXPECT_EQ(writer.failure()->to_text(), c.failure);
      EXPECT_TRUE(files.log().empty()) << files.log().front();
      EXPECT_FALSE(writer.write_frame(frame_of(0).data()));
      EXPECT_FALSE(writer.finish());
    }
  }
}

TEST(VideoWriterTest, NamesTheSystemsReasonWhenTheFileCannotBeMade) {
  VideoWriter writer;
  EXPECT_FALSE(writer.start("/nonexistent-directory/video.new", VideoContainer::mp4,
                            VideoSettings{kWidth, kHeight}));
  ASSERT_TRUE(writer.failure().has_value());
  EXPECT_EQ(writer.failure()->to_text(), "cannot create: No such file or directory");
}

// A full disk at any write shows as the disk's reason, whichever call meets it, and a writer
// left unfinished closes its file.
TEST(VideoWriterTest, AFailedWriteIsTheFailureAtAnyPoint) {
  for (const VideoContainer container :
       {VideoContainer::mp4, VideoContainer::webm, VideoContainer::mkv}) {
    for (const int failing_write : {1, 2, 3}) {
      SCOPED_TRACE(failing_write);
      testing_support::MemoryFileSystem files;
      files.fail_writes_from(failing_write);
      {
        VideoWriter writer;
        bool ok = writer.start("video.new", container, VideoSettings{kWidth, kHeight});
        for (int k = 0; ok && k < kFrames; ++k) ok = writer.write_frame(frame_of(k).data());
        if (ok) ok = writer.finish();
        EXPECT_FALSE(ok);
        ASSERT_TRUE(writer.failure().has_value());
        EXPECT_EQ(writer.failure()->to_text(), "cannot write: No space left on device");
      }
      EXPECT_TRUE(files.exists("video.new"));
      EXPECT_EQ(files.log().front(), "create video.new");
    }
  }
}

// Destroyed after a few frames, the writer frees all it holds (the sanitizer build checks) and
// leaves the file, which shows the start of the video.
TEST(VideoWriterTest, AnUnfinishedWriterLeavesWhatItWrote) {
  for (const VideoContainer container :
       {VideoContainer::mp4, VideoContainer::webm, VideoContainer::mkv}) {
    testing_support::MemoryFileSystem files;
    {
      VideoWriter writer;
      ASSERT_TRUE(writer.start("video.new", container, VideoSettings{kWidth, kHeight}));
      for (int k = 0; k < 3; ++k) ASSERT_TRUE(writer.write_frame(frame_of(k).data()));
    }
    ASSERT_TRUE(files.exists("video.new"));
    EXPECT_FALSE(files.contents("video.new").empty());
    EXPECT_EQ(files.log().back(), "close video.new");
  }
}

TEST(VideoWriterTest, WritesNothingAfterFinishing) {
  testing_support::MemoryFileSystem files;
  VideoWriter writer;
  ASSERT_TRUE(writer.start("video.new", VideoContainer::mkv, VideoSettings{kWidth, kHeight}));
  ASSERT_TRUE(writer.write_frame(frame_of(0).data()));
  ASSERT_TRUE(writer.finish());
  const std::string whole = files.contents("video.new");
  EXPECT_FALSE(writer.write_frame(frame_of(1).data()));
  EXPECT_FALSE(writer.finish());
  EXPECT_EQ(files.contents("video.new"), whole);
  EXPECT_EQ(files.log().back(), "close video.new");
}

}  // namespace
