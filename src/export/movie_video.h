// A movie's video, made from PNG frames kept in a folder beside it (VIDEO.frames) until the
// video is whole: a run that is stopped leaves its frames, and the next one goes on from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/export_options.h"
#include "export/frame_pattern.h"
#include "export/video_writer.h"
#include "platform/os/file_failure.h"

class MovieVideo {
 public:
  MovieVideo(const ExportOptions& options, VideoContainer container);
  ~MovieVideo();
  MovieVideo(const MovieVideo&) = delete;
  MovieVideo& operator=(const MovieVideo&) = delete;

  // The folder of the frames, made when it is not there.
  std::optional<platform::FileFailure> open_frame_folder();
  const std::string& frame_folder() const { return folder_; }
  // frame-00000.png and on in the folder, with as many digits as the last frame needs (at
  // least five).
  const FramePattern& frame_pattern() const { return pattern_; }

  // The frame in the file `name` is the next one: encoded now, the video begun with frame 0.
  // False when it cannot be: the frame is not there (the video is then left for a later run;
  // failure() is empty) or the video cannot be written (failure() says why).
  bool take_frame(const std::string& name, std::uint32_t frame);
  // Whether every frame has been taken.
  bool complete() const { return frames_taken_ == frames_; }
  const std::optional<platform::FileFailure>& failure() const { return failure_; }
  // The video ended and put in place, and the folder of its frames taken away.
  std::optional<platform::FileFailure> finish();

 private:
  bool start();
  void abandon();

  std::string output_;
  std::string stage_;
  std::string folder_;
  FramePattern pattern_;
  VideoContainer container_;
  VideoSettings settings_;
  std::uint32_t frames_;
  std::uint32_t frames_taken_ = 0;
  bool left_for_later_ = false;
  std::optional<VideoWriter> writer_;
  std::vector<std::uint8_t> picture_;
  std::optional<platform::FileFailure> failure_;
};
