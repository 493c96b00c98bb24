/*
 * Encodes a movie's PNG frames in order into a staging file, then renames that onto the output.
 * take_frame starts the encoder at the first readable frame; an unreadable one drops the staging
 * file and makes later calls return false, while the PNG frames stay. finish() needs the writer
 * that take_frame made, so it belongs after the last frame. The identity is handed to the writer
 * and compared with the comment of an existing output, which is how a finished video is
 * recognised.
 */
#include "export/movie_video.h"

#include <cstdio>

#include "export/png_reader.h"
#include "export/video_comment.h"
#include "platform/os/directories.h"
#include "platform/os/files.h"
#include "platform/os/process_id.h"
#include "platform/os/removal_on_signal.h"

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

std::string movie_identity(const std::vector<std::vector<PngText>>& frame_texts,
                           const ExportOptions& options) {
  std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a, 64 bits
  const auto add = [&hash](const std::string& text) {
    for (const char c : text) {
      // Plain char may be signed; without the cast a byte above 127 would set the upper bits too,
      // and the hash would differ between platforms.
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3u;
    }
    // Without a separator the texts "ab", "c" and "a", "bc" would hash alike.
    hash ^= 0xFF;  // a byte no text holds, between texts
    hash *= 0x100000001b3u;
  };
  add(options.output);
  add(std::to_string(options.fps));
  add(std::to_string(options.quality));
  for (const std::vector<PngText>& texts : frame_texts) {
    for (const PngText& text : texts) {
      add(text.key);
      add(text.value);
    }
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return "lyapunov-export movie of " + std::to_string(frame_texts.size()) + " frames, FNV-1a 64 " +
         digits;
}

MovieVideo::MovieVideo(const ExportOptions& options, VideoContainer container, std::string identity)
    : output_(options.output),
      identity_(std::move(identity)),
      // Runs of other frame ranges may find the frames whole at the same moment and each make
      // the video: each writes its own staging file, and either rename gives the same video.
      stage_(options.output + ".new-" + std::to_string(platform::this_process_id())),
      folder_(options.output + ".frames"),
      container_(container),
      frames_(options.frames) {
  // The width follows the last frame's number, not the count: 100000 frames end at 99999 and keep
  // five digits, 100001 need six.
  pattern_ = {folder_ + "/frame-", ".png", std::max(5u, digits_of(frames_ - 1))};
  settings_.width = options.size->width;
  settings_.height = options.size->height;
  settings_.fps = static_cast<int>(options.fps);
  settings_.quality = static_cast<int>(options.quality);
}

bool MovieVideo::made_already() const { return read_video_comment(output_) == identity_; }

MovieVideo::~MovieVideo() { abandon(); }

std::optional<platform::FileFailure> MovieVideo::open_frame_folder() {
  return platform::make_directory(folder_);
}

bool MovieVideo::start() {
  // Registered before the writer starts, so that a signal during the start already finds the name.
  platform::remove_on_signal(stage_, platform::RemovalSlot::kLongLived);
  writer_.emplace();
  {
    // The encoder's threads, started now, never take the signals that remove the staging files.
    const platform::EndingSignalsBlocked blocked;
    if (writer_->start(stage_, container_, settings_, identity_)) return true;
  }
  // writer_ stays set after a failed start, so the destructor's abandon() still removes the
  // staging file.
  failure_ = writer_->failure();
  if (failure_) failure_->file = output_;
  return false;
}

bool MovieVideo::take_frame(const std::string& name, std::uint32_t frame) {
  if (left_for_later_ || failure_ || frame != frames_taken_) return false;
  PngReader png;
  // A picture of another size is treated like a missing one, since the encoder was set up for a
  // single size.
  if (!png.open(name) || png.width() != settings_.width || png.height() != settings_.height) {
    left_for_later_ = true;
    abandon();
    return false;
  }
  if (!writer_ && !start()) return false;
  const std::size_t row_bytes = std::size_t{3} * settings_.width;
  picture_.resize(row_bytes * settings_.height);
  for (std::uint32_t y = 0; y < settings_.height; ++y) {
    // The whole picture is decoded before the encoder sees it, so a PNG damaged in a late row
    // never leaves half a frame in the video.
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
    // Copied out before abandon(), which destroys the writer that holds it.
    std::optional<platform::FileFailure> failure = writer_->failure();
    abandon();
    if (!failure) failure = platform::FileFailure{output_, "cannot write", ""};
    failure->file = output_;
    return failure;
  }
  writer_.reset();
  if (!files.rename(stage_, output_)) {
    platform::FileFailure failure = platform::failure_of_latest_operation(output_, "cannot rename");
    // The writer is gone by now, so abandon() would do nothing: the staging file and its
    // registration are cleared here.
    files.remove(stage_);
    platform::forget_removal_on_signal(platform::RemovalSlot::kLongLived);
    return failure;
  }
  platform::forget_removal_on_signal(platform::RemovalSlot::kLongLived);
  // The video is whole: its frames have done their work.
  for (std::uint32_t frame = 0; frame < frames_; ++frame) files.remove(frame_name(pattern_, frame));
  platform::remove_directory(folder_);
  return std::nullopt;
}

void MovieVideo::abandon() {
  // writer_ doubles as the mark that a staging file may exist, which makes a second call, or one
  // after finish(), harmless.
  if (!writer_) return;
  writer_.reset();
  platform::file_system().remove(stage_);
  platform::forget_removal_on_signal(platform::RemovalSlot::kLongLived);
}
