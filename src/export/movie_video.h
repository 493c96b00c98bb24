// A movie's video, made from PNG frames kept in a folder beside it (VIDEO.frames) until the
// video is whole: a run that is stopped leaves its frames, and the next one goes on from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/export_options.h"
#include "export/frame_pattern.h"
#include "export/png_writer.h"
#include "export/video_writer.h"
#include "platform/os/file_failure.h"

// The texts of all the movie's frames and the video's settings, as a hash: equal for the same
// frames in the same video, whatever the run that made it.
std::string movie_identity(const std::vector<std::vector<PngText>>& frame_texts,
                           const ExportOptions& options);

class MovieVideo {
 public:
  // identity: what tells this movie from any other (movie_identity), kept in the video.
  MovieVideo(const ExportOptions& options, VideoContainer container, std::string identity);
  ~MovieVideo();
  MovieVideo(const MovieVideo&) = delete;
  MovieVideo& operator=(const MovieVideo&) = delete;

  // Whether the video is there already, whole, with this movie's identity.
  bool made_already() const;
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
  std::string identity_;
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
