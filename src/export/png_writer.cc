#include "export/png_writer.h"

#include <csetjmp>

namespace {

// The encoder runs on one thread while all the others compute, so it takes deflate's fastest
// level. Without a filter the files come out smaller than with Sub on these pictures (flat areas
// repeat as they are, noisy ones gain nothing from differences) and no slower.
constexpr int kCompressionLevel = 1;
// 72 dots per inch, the same along both axes: the pixels are square.
constexpr png_uint_32 kPixelsPerMetre = 2835;

}  // namespace

PngWriter::PngWriter(platform::RawFile& file) : file_(file) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &PngWriter::on_error,
                                 &PngWriter::on_warning);
  if (png_ == nullptr) {
    failure_ = platform::FileFailure{"", "cannot start the PNG encoder", ""};
    return;
  }
  info_ = png_create_info_struct(png_);
  if (info_ == nullptr) failure_ = platform::FileFailure{"", "cannot start the PNG encoder", ""};
  png_set_write_fn(png_, this, &PngWriter::on_write, &PngWriter::on_flush);
}

PngWriter::~PngWriter() {
  if (png_ != nullptr) png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
}

// A refused write is only noted: libpng goes on handing over bytes, which are dropped, and the
// caller sees the failure after the row.
void PngWriter::on_write(png_structp png, png_bytep data, png_size_t length) {
  auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
  if (writer->failure_) return;
  if (!writer->file_.write(data, length)) {
    writer->failure_ = platform::failure_of_latest_operation("", "cannot write");
  }
}

void PngWriter::on_flush(png_structp) {}

// libpng's own failures (a bad argument, no memory) leave through the setjmp of the call.
void PngWriter::on_error(png_structp png, png_const_charp message) {
  auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
  if (!writer->failure_) writer->failure_ = platform::FileFailure{"", message, ""};
  png_longjmp(png, 1);
}

void PngWriter::on_warning(png_structp, png_const_charp) {}

// In the functions below nothing with a destructor is made after setjmp, so the jump back from
// on_error skips no destructor.
bool PngWriter::start(std::uint32_t width, std::uint32_t height,
                      const std::vector<PngText>& texts) {
  if (!ok()) return false;
  std::vector<png_text> chunks(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[i].key = const_cast<char*>(texts[i].key.c_str());
    chunks[i].text = const_cast<char*>(texts[i].value.c_str());
    chunks[i].text_length = texts[i].value.size();
  }
  return write_header(width, height, chunks.data(), static_cast<int>(chunks.size()));
}

bool PngWriter::write_header(std::uint32_t width, std::uint32_t height, png_text* chunks,
                             int chunk_count) {
  if (setjmp(png_jmpbuf(png_))) return false;
  png_set_IHDR(png_, info_, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png_, info_, kPixelsPerMetre, kPixelsPerMetre, PNG_RESOLUTION_METER);
  png_set_sRGB(png_, info_, PNG_sRGB_INTENT_PERCEPTUAL);
  png_set_text(png_, info_, chunks, chunk_count);
  png_set_compression_level(png_, kCompressionLevel);
  png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png_, info_);
  return ok();
}

bool PngWriter::write_row(const std::uint8_t* rgb) {
  if (!ok()) return false;
  if (setjmp(png_jmpbuf(png_))) return false;
  png_write_row(png_, rgb);
  return ok();
}

bool PngWriter::finish() {
  if (!ok()) return false;
  if (setjmp(png_jmpbuf(png_))) return false;
  png_write_end(png_, info_);
  return ok();
}
