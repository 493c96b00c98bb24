// A video file of RGB frames, encoded through FFmpeg's libraries frame by frame as the frames
// come, so that memory stays bounded by the encoder's look-ahead, never by the film's length.
//
// H.264 (libx264) in MP4 and Matroska, VP9 (libvpx-vp9) in WebM, all as yuv420p in limited range
// with BT.709 colours, so that players show the colours the frames have. The frame rate is exact:
// frame n is shown at n / fps seconds, and a reader counts as many frames as were written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/file_failure.h"
#include "platform/os/files.h"

enum class VideoContainer { mp4, webm, mkv };

// The container an output name asks for by its extension (".mp4", ".webm", ".mkv", in any case);
// nullopt for any other name.
std::optional<VideoContainer> video_container_of(std::string_view output_name);

struct VideoSettings {
  // Both even: yuv420p keeps one colour sample per 2 x 2 pixels.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int fps = 30;  // 1 to 240
  // 0 to 100, higher is better. Constant quality: the encoder's CRF falls linearly from its
  // worst at 0 to 0 at 100, CRF = round(worst * (100 - quality) / 100), where the worst is 51 for
  // H.264 and 63 for VP9. 75 gives CRF 13 (H.264) or 16 (VP9), barely distinguishable from the
  // frames; 50 gives 26 or 32, near each encoder's usual default. 100 is lossless, which for H.264
  // takes a profile (High 4:4:4 Predictive) that few players decode.
  int quality = 75;
};

struct VideoEncoding;  // FFmpeg's objects, kept out of this header

class VideoWriter {
 public:
  VideoWriter();
  // An unfinished video is closed as far as it was written; the caller removes the file.
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Creates the file at path through the platform's file system, in the given container (the
  // name is not looked at: it may be a staging name), and starts the encoder. False when the
  // encoder is not in this FFmpeg, the settings are out of range (an odd size among them), or the
  // file cannot be created; those are found before the file is made. A later failure leaves the
  // file for the caller to remove. A comment is kept in the container's "comment" tag
  // (video_comment.h).
  bool start(const std::string& path, VideoContainer container, const VideoSettings& settings,
             const std::string& comment = "");
  // One frame of height rows of 3 * width bytes, red, green, blue per pixel, top row first.
  bool write_frame(const std::uint8_t* rgb);
  // After the last frame: the encoder's remaining frames, the container's index, the file
  // flushed to the disk and closed. Only then is the file a whole video.
  bool finish();

  // Why a call returned false, without the file's name, which only the caller knows:
  // "cannot create: Permission denied", "cannot write: No space left on device",
  // "H.264 encoder (libx264) not available in this FFmpeg", "cannot encode 63x48: yuv420p video
  // needs an even width and height". Every one is a failure of the output.
  const std::optional<platform::FileFailure>& failure() const { return failure_; }

 private:
  bool encode(bool flushing);
  bool fail(platform::FileFailure failure);
  bool fail_in_ffmpeg(const char* action, int code);

  std::unique_ptr<platform::RawFile> file_;
  std::unique_ptr<VideoEncoding> encoding_;
  std::optional<platform::FileFailure> failure_;
  std::int64_t frames_written_ = 0;
  bool finished_ = false;
};
