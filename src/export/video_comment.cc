/*
 * Gets a video's comment tag from FFmpeg's container reader without decoding a frame.
 * read_video_comment gives libavformat an I/O context whose callbacks read and seek in a platform
 * file, and opening the input fills the metadata. The Input and the I/O context must outlive the
 * format context that reads through them.
 */
#include "export/video_comment.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>

#include "platform/os/files.h"

namespace {

constexpr int kIoBufferBytes = 1 << 16;

struct Input {
  std::unique_ptr<platform::RawFile> file;
  std::int64_t position = 0;

  static int on_read(void* opaque, std::uint8_t* buffer, int count) {
    auto* input = static_cast<Input*>(opaque);
    const std::size_t got = input->file->read(buffer, static_cast<std::size_t>(count));
    // libavformat takes this code, not a count of zero, as the end; a short read is passed on as
    // it is.
    if (got == 0) return AVERROR_EOF;
    input->position += static_cast<std::int64_t>(got);
    return static_cast<int>(got);
  }
  static std::int64_t on_seek(void* opaque, std::int64_t offset, int whence) {
    auto* input = static_cast<Input*>(opaque);
    // The size is never asked for by the readers of these containers' tags: refuse it.
    if ((whence & ~AVSEEK_FORCE) != SEEK_SET || offset < 0) return -1;
    if (!input->file->seek(static_cast<std::uint64_t>(offset))) return -1;
    input->position = offset;
    return offset;
  }
};

struct IoFree {
  void operator()(AVIOContext* io) const {
    if (io == nullptr) return;
    // avio_context_free leaves the buffer alone, and libavformat may have replaced the one handed
    // in, so it is freed through the context.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

}  // namespace

std::optional<std::string> read_video_comment(const std::string& path) {
  Input input;
  input.file = platform::file_system().open(path, platform::OpenMode::read);
  if (!input.file) return std::nullopt;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (buffer == nullptr) return std::nullopt;
  std::unique_ptr<AVIOContext, IoFree> io(avio_alloc_context(
      buffer, kIoBufferBytes, 0, &input, &Input::on_read, nullptr, &Input::on_seek));
  if (!io) {
    // No context took the buffer over, so it is still ours to free.
    av_free(buffer);
    return std::nullopt;
  }
  AVFormatContext* format = avformat_alloc_context();
  if (format == nullptr) return std::nullopt;
  format->pb = io.get();
  // Keeps avformat_close_input from closing pb, which io frees.
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input frees the context itself.
  if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) return std::nullopt;
  std::optional<std::string> comment;
  // Flags of 0 match the whole key, ignoring case.
  if (const AVDictionaryEntry* tag = av_dict_get(format->metadata, "comment", nullptr, 0)) {
    // Copied now, because the tag's text is freed with the format context.
    comment = tag->value;
  }
  avformat_close_input(&format);
  return comment;
}
