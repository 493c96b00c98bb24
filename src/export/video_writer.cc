#include "export/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <mutex>

namespace {

struct Encoder {
  const char* library_name;  // as FFmpeg names it
  const char* codec_name;    // as a user knows it
  int worst_crf;
};

constexpr Encoder kH264{"libx264", "H.264", 51};
constexpr Encoder kVp9{"libvpx-vp9", "VP9", 63};
// The encoder's threads and the frames it looks ahead at (see start).
constexpr int kEncoderThreads = 2;
constexpr int kLookAheadFrames = 8;

const Encoder& encoder_of(VideoContainer container) {
  return container == VideoContainer::webm ? kVp9 : kH264;
}

const char* format_name_of(VideoContainer container) {
  switch (container) {
    case VideoContainer::mp4:
      return "mp4";
    case VideoContainer::webm:
      return "webm";
    case VideoContainer::mkv:
      return "matroska";
  }
  return "matroska";
}

constexpr std::uint32_t kMaxSide = 65535;
constexpr int kMaxFps = 240;
constexpr int kIoBufferBytes = 64 * 1024;

// FFmpeg logs to standard error by default, from any of its objects; the program's own messages
// say what failed, so the library's last error line is kept as their reason instead.
thread_local std::string latest_ffmpeg_error;

void keep_ffmpeg_error(void* object, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR) return;
  char line[512];
  int print_prefix = 0;  // the prefix names a pointer, of no use to a user
  av_log_format_line2(object, level, format, arguments, line, sizeof line, &print_prefix);
  std::string text = line;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (!text.empty()) latest_ffmpeg_error = std::move(text);
}

void silence_ffmpeg() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(&keep_ffmpeg_error);
  });
}

std::string ffmpeg_reason(int code) {
  if (!latest_ffmpeg_error.empty()) return latest_ffmpeg_error;
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct FormatContextFree {
  void operator()(AVFormatContext* format) const { avformat_free_context(format); }
};
struct IoContextFree {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);  // not the buffer handed in: avio may have replaced it
    avio_context_free(&io);
  }
};
struct CodecContextFree {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFree {
  void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
struct DictionaryFree {
  void operator()(AVDictionary* options) const { av_dict_free(&options); }
};

// FFmpeg 6.1 made the buffer of a write callback const.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const std::uint8_t*;
#else
using WrittenBytes = std::uint8_t*;
#endif

}  // namespace

// The muxer writes through these callbacks into the platform's file, which keeps the file layer
// the only way out (and lets the tests' file systems fail a write). MP4 seeks back to complete
// its sample sizes, so the position and the size are followed here.
struct VideoEncoding {
  platform::RawFile* file = nullptr;
  std::int64_t position = 0;
  std::int64_t size = 0;
  std::optional<platform::FileFailure> write_failure;

  // Declared in the order that frees the format before the I/O it writes through.
  std::unique_ptr<AVIOContext, IoContextFree> io;
  std::unique_ptr<AVFormatContext, FormatContextFree> format;
  std::unique_ptr<AVCodecContext, CodecContextFree> codec;
  std::unique_ptr<SwsContext, ScalerFree> scaler;
  std::unique_ptr<AVFrame, FrameFree> frame;
  std::unique_ptr<AVPacket, PacketFree> packet;
  AVStream* stream = nullptr;  // the format's

  static int on_write(void* opaque, WrittenBytes bytes, int count) {
    auto* encoding = static_cast<VideoEncoding*>(opaque);
    if (encoding->write_failure) return AVERROR(EIO);
    if (!encoding->file->write(bytes, static_cast<std::size_t>(count))) {
      encoding->write_failure = platform::failure_of_latest_operation("", "cannot write");
      return AVERROR(EIO);
    }
    encoding->position += count;
    encoding->size = std::max(encoding->size, encoding->position);
    return count;
  }

  static std::int64_t on_seek(void* opaque, std::int64_t offset, int whence) {
    auto* encoding = static_cast<VideoEncoding*>(opaque);
    if (whence & AVSEEK_SIZE) return encoding->size;
    std::int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET:
        break;
      case SEEK_CUR:
        target += encoding->position;
        break;
      case SEEK_END:
        target += encoding->size;
        break;
      default:
        return AVERROR(EINVAL);
    }
    if (target < 0) return AVERROR(EINVAL);
    if (encoding->write_failure) return AVERROR(EIO);
    if (!encoding->file->seek(static_cast<std::uint64_t>(target))) {
      encoding->write_failure = platform::failure_of_latest_operation("", "cannot write");
      return AVERROR(EIO);
    }
    encoding->position = target;
    return target;
  }
};

std::optional<VideoContainer> video_container_of(std::string_view output_name) {
  const std::size_t dot = output_name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = output_name.substr(dot + 1);
  for (auto [name, container] :
       {std::pair{"mp4", VideoContainer::mp4}, std::pair{"webm", VideoContainer::webm},
        std::pair{"mkv", VideoContainer::mkv}}) {
    if (platform::same_name_ignoring_case(extension, name)) return container;
  }
  return std::nullopt;
}

VideoWriter::VideoWriter() = default;

VideoWriter::~VideoWriter() {
  // What the muxer holds in its buffer goes to the file too, so that the file shows how far the
  // video came; freeing the muxer writes nothing more.
  if (encoding_ && encoding_->io && !finished_) avio_flush(encoding_->io.get());
  encoding_.reset();
  if (file_) file_->close();
}

bool VideoWriter::fail(platform::FileFailure failure) {
  if (!failure_) failure_ = std::move(failure);
  return false;
}

// A refused write of the file is the cause of whatever FFmpeg reports after it.
bool VideoWriter::fail_in_ffmpeg(const char* action, int code) {
  if (encoding_ && encoding_->write_failure) return fail(*encoding_->write_failure);
  return fail(platform::FileFailure{"", action, ffmpeg_reason(code)});
}

bool VideoWriter::start(const std::string& path, VideoContainer container,
                        const VideoSettings& settings, const std::string& comment) {
  if (encoding_ || failure_) return fail(platform::FileFailure{"", "cannot start twice", ""});
  silence_ffmpeg();
  latest_ffmpeg_error.clear();
  const std::string size_text =
      std::to_string(settings.width) + "x" + std::to_string(settings.height);
  if (settings.width == 0 || settings.height == 0 || settings.width > kMaxSide ||
      settings.height > kMaxSide) {
    return fail({"", "cannot encode " + size_text, "each side is 2 to 65534 pixels"});
  }
  if (settings.width % 2 != 0 || settings.height % 2 != 0) {
    return fail({"", "cannot encode " + size_text, "yuv420p video needs an even width and height"});
  }
  if (settings.fps < 1 || settings.fps > kMaxFps) {
    return fail({"", "cannot encode " + std::to_string(settings.fps) + " frames per second",
                 "the rate is 1 to 240"});
  }
  if (settings.quality < 0 || settings.quality > 100) {
    return fail({"", "cannot encode at quality " + std::to_string(settings.quality),
                 "the quality is 0 to 100"});
  }
  const Encoder& encoder = encoder_of(container);
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder.library_name);
  if (codec == nullptr) {
    return fail({"",
                 std::string(encoder.codec_name) + " encoder (" + encoder.library_name +
                     ") not available in this FFmpeg",
                 ""});
  }

  file_ = platform::file_system().create(path);
  if (!file_) return fail(platform::failure_of_latest_operation("", "cannot create"));
  encoding_ = std::make_unique<VideoEncoding>();
  VideoEncoding& e = *encoding_;
  e.file = file_.get();

  AVFormatContext* format = nullptr;
  int code = avformat_alloc_output_context2(&format, nullptr, format_name_of(container), nullptr);
  if (code < 0) return fail_in_ffmpeg("cannot start the container", code);
  e.format.reset(format);
  auto* io_buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (io_buffer == nullptr) return fail({"", "cannot start the container", "out of memory"});
  e.io.reset(avio_alloc_context(io_buffer, kIoBufferBytes, 1, &e, nullptr, &VideoEncoding::on_write,
                                &VideoEncoding::on_seek));
  if (!e.io) {
    av_free(io_buffer);
    return fail({"", "cannot start the container", "out of memory"});
  }
  format->pb = e.io.get();
  format->flags |= AVFMT_FLAG_CUSTOM_IO;

  e.codec.reset(avcodec_alloc_context3(codec));
  e.frame.reset(av_frame_alloc());
  e.packet.reset(av_packet_alloc());
  if (!e.codec || !e.frame || !e.packet) {
    return fail({"", "cannot start the encoder", "out of memory"});
  }
  AVCodecContext& c = *e.codec;
  c.width = static_cast<int>(settings.width);
  c.height = static_cast<int>(settings.height);
  c.sample_aspect_ratio = AVRational{1, 1};
  c.time_base = AVRational{1, settings.fps};
  c.framerate = AVRational{settings.fps, 1};
  c.pix_fmt = AV_PIX_FMT_YUV420P;
  c.color_range = AVCOL_RANGE_MPEG;
  c.colorspace = AVCOL_SPC_BT709;
  c.color_primaries = AVCOL_PRI_BT709;
  c.color_trc = AVCOL_TRC_BT709;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  c.bit_rate = 0;  // with a CRF, libvpx-vp9 then encodes for constant quality alone

  const int crf = (encoder.worst_crf * (100 - settings.quality) + 50) / 100;
  AVDictionary* option_list = nullptr;
  av_dict_set_int(&option_list, "crf", crf, 0);
  // Each frame an encoder looks ahead at or codes in a thread of its own is held whole: a few
  // keep the movie's memory bounded at any size, while the frames' render has the processors.
  c.thread_count = kEncoderThreads;
  if (&encoder == &kH264) {
    av_dict_set(&option_list, "tune", "zerolatency", 0);
    av_dict_set(&option_list, "preset", "veryfast", 0);
  }
  if (&encoder == &kVp9) av_dict_set_int(&option_list, "lag-in-frames", kLookAheadFrames, 0);
  if (&encoder == &kVp9) {
    // libvpx's default pace is many times slower than x264's for little gain at these sizes.
    av_dict_set(&option_list, "deadline", "good", 0);
    av_dict_set(&option_list, "cpu-used", "4", 0);
    av_dict_set(&option_list, "row-mt", "1", 0);
  }
  code = avcodec_open2(&c, codec, &option_list);
  std::unique_ptr<AVDictionary, DictionaryFree> unused_options(option_list);
  if (code < 0) {
    return fail_in_ffmpeg(
        ("cannot start the " + std::string(encoder.codec_name) + " encoder").c_str(), code);
  }

  e.stream = avformat_new_stream(format, nullptr);
  if (e.stream == nullptr) return fail({"", "cannot start the container", "out of memory"});
  e.stream->time_base = c.time_base;
  e.stream->avg_frame_rate = c.framerate;
  e.stream->r_frame_rate = c.framerate;
  code = avcodec_parameters_from_context(e.stream->codecpar, &c);
  if (code < 0) return fail_in_ffmpeg("cannot start the container", code);

  e.frame->format = c.pix_fmt;
  e.frame->width = c.width;
  e.frame->height = c.height;
  e.frame->color_range = c.color_range;
  e.frame->colorspace = c.colorspace;
  e.frame->color_primaries = c.color_primaries;
  e.frame->color_trc = c.color_trc;
  code = av_frame_get_buffer(e.frame.get(), 0);
  if (code < 0) return fail_in_ffmpeg("cannot start the encoder", code);

  // Full-range RGB to limited-range BT.709, the matrix the stream is tagged with.
  e.scaler.reset(sws_getContext(
      c.width, c.height, AV_PIX_FMT_RGB24, c.width, c.height, AV_PIX_FMT_YUV420P,
      SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr));
  if (!e.scaler) return fail({"", "cannot start the colour conversion", ""});
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  if (sws_setColorspaceDetails(e.scaler.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16) < 0) {
    return fail({"", "cannot start the colour conversion", "BT.709 is not supported"});
  }

  if (!comment.empty()) av_dict_set(&format->metadata, "comment", comment.c_str(), 0);
  code = avformat_write_header(format, nullptr);
  if (code < 0) return fail_in_ffmpeg("cannot start the container", code);
  return true;
}

bool VideoWriter::write_frame(const std::uint8_t* rgb) {
  if (!encoding_ || failure_ || finished_) return false;
  latest_ffmpeg_error.clear();
  VideoEncoding& e = *encoding_;
  AVFrame& frame = *e.frame;
  int code = av_frame_make_writable(&frame);  // the encoder may still hold the previous frame
  if (code < 0) return fail_in_ffmpeg("cannot encode a frame", code);
  const std::uint8_t* const source[] = {rgb};
  const int source_stride[] = {3 * e.codec->width};
  sws_scale(e.scaler.get(), source, source_stride, 0, e.codec->height, frame.data, frame.linesize);
  frame.pts = frames_written_;
  code = avcodec_send_frame(e.codec.get(), &frame);
  if (code < 0) return fail_in_ffmpeg("cannot encode a frame", code);
  ++frames_written_;
  return encode(false);
}

// Hands every packet the encoder has ready to the muxer; when flushing, all it holds.
bool VideoWriter::encode(bool flushing) {
  VideoEncoding& e = *encoding_;
  while (true) {
    const int code = avcodec_receive_packet(e.codec.get(), e.packet.get());
    if (code == AVERROR(EAGAIN) || (flushing && code == AVERROR_EOF)) break;
    if (code < 0) return fail_in_ffmpeg("cannot encode a frame", code);
    AVPacket& packet = *e.packet;
    packet.stream_index = e.stream->index;
    if (packet.duration == 0) packet.duration = 1;  // one frame, for the last frame's length
    av_packet_rescale_ts(&packet, e.codec->time_base, e.stream->time_base);
    const int written = av_interleaved_write_frame(e.format.get(), &packet);
    if (written < 0) return fail_in_ffmpeg("cannot write", written);
  }
  if (e.write_failure) return fail(*e.write_failure);
  return true;
}

bool VideoWriter::finish() {
  if (!encoding_ || failure_ || finished_) return false;
  latest_ffmpeg_error.clear();
  VideoEncoding& e = *encoding_;
  int code = avcodec_send_frame(e.codec.get(), nullptr);
  if (code < 0) return fail_in_ffmpeg("cannot encode a frame", code);
  if (!encode(true)) return false;
  code = av_write_trailer(e.format.get());
  if (code < 0) return fail_in_ffmpeg("cannot write", code);
  avio_flush(e.io.get());
  if (e.write_failure) return fail(*e.write_failure);
  finished_ = true;
  std::optional<platform::FileFailure> failure;
  if (!file_->sync()) failure = platform::failure_of_latest_operation("", "cannot write");
  if (!file_->close() && !failure) {
    failure = platform::failure_of_latest_operation("", "cannot write");
  }
  file_.reset();
  if (failure) return fail(*failure);
  return true;
}
