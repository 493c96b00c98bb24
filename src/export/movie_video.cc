#include "export/movie_video.h"

#include "export/png_reader.h"
#include "platform/os/directories.h"
#include "platform/os/files.h"

namespace {

unsigned digits_of(std::uint32_t value) {
  unsigned digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

MovieVideo::MovieVideo(const ExportOptions& options, VideoContainer container)
    : output_(options.output),
      stage_(options.output + ".new"),
      folder_(options.output + ".frames"),
      container_(container),
      frames_(options.frames) {
  pattern_ = {folder_ + "/frame-", ".png", std::max(5u, digits_of(frames_ - 1))};
  settings_.width = options.size->width;
  settings_.height = options.size->height;
  settings_.fps = static_cast<int>(options.fps);
  settings_.quality = static_cast<int>(options.quality);
}

MovieVideo::~MovieVideo() { abandon(); }

std::optional<platform::FileFailure> MovieVideo::open_frame_folder() {
  return platform::make_directory(folder_);
}

bool MovieVideo::start() {
  writer_.emplace();
  if (writer_->start(stage_, container_, settings_)) return true;
  failure_ = writer_->failure();
  if (failure_) failure_->file = output_;
  return false;
}

bool MovieVideo::take_frame(const std::string& name, std::uint32_t frame) {
  if (left_for_later_ || failure_ || frame != frames_taken_) return false;
  PngReader png;
  if (!png.open(name) || png.width() != settings_.width || png.height() != settings_.height) {
    left_for_later_ = true;
    abandon();
    return false;
  }
  if (!writer_ && !start()) return false;
  const std::size_t row_bytes = std::size_t{3} * settings_.width;
  picture_.resize(row_bytes * settings_.height);
  for (std::uint32_t y = 0; y < settings_.height; ++y) {
    if (!png.read_row(picture_.data() + row_bytes * y)) {
      left_for_later_ = true;
      abandon();
      return false;
    }
  }
  if (!writer_->write_frame(picture_.data())) {
    failure_ = writer_->failure();
    if (failure_) failure_->file = output_;
    return false;
  }
  ++frames_taken_;
  return true;
}

std::optional<platform::FileFailure> MovieVideo::finish() {
  platform::FileSystem& files = platform::file_system();
  if (!writer_->finish()) {
    std::optional<platform::FileFailure> failure = writer_->failure();
    abandon();
    if (!failure) failure = platform::FileFailure{output_, "cannot write", ""};
    failure->file = output_;
    return failure;
  }
  writer_.reset();
  if (!files.rename(stage_, output_)) {
    platform::FileFailure failure = platform::failure_of_latest_operation(output_, "cannot rename");
    files.remove(stage_);
    return failure;
  }
  // The video is whole: its frames have done their work.
  for (std::uint32_t frame = 0; frame < frames_; ++frame) files.remove(frame_name(pattern_, frame));
  platform::remove_directory(folder_);
  return std::nullopt;
}

void MovieVideo::abandon() {
  if (!writer_) return;
  writer_.reset();
  platform::file_system().remove(stage_);
}
