#include "export/png_reader.h"

#include <csetjmp>

namespace {

// The largest side the program makes; a header beyond it is not one of its pictures.
constexpr png_uint_32 kMaxSide = 65535;

}  // namespace

std::optional<std::vector<PngText>> read_png_texts(const std::string& path) {
  PngReader reader;
  if (!reader.open(path)) return std::nullopt;
  return reader.texts();
}

PngReader::~PngReader() {
  if (png_ != nullptr) png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
}

bool PngReader::fail(platform::FileFailure failure) {
  if (!failure_) failure_ = std::move(failure);
  return false;
}

// libpng asks for exactly the bytes it needs; fewer is the end of the file before the end of the
// picture.
void PngReader::on_read(png_structp png, png_bytep data, png_size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  if (reader->file_->read(data, length) != length) {
    if (!reader->failure_) reader->failure_ = platform::FileFailure{"", "is cut short", ""};
    png_error(png, "cut short");
  }
}

// libpng's own failures (a bad signature, a CRC error, no memory) leave through the setjmp of
// the call.
void PngReader::on_error(png_structp png, png_const_charp message) {
  auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  if (!reader->failure_) reader->failure_ = platform::FileFailure{"", message, ""};
  png_longjmp(png, 1);
}

void PngReader::on_warning(png_structp, png_const_charp) {}

bool PngReader::open(const std::string& path) {
  if (file_ || failure_) return fail({"", "cannot open twice", ""});
  file_ = platform::file_system().open(path, platform::OpenMode::read);
  if (!file_) return fail(platform::failure_of_latest_operation("", "cannot open"));
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &PngReader::on_error,
                                &PngReader::on_warning);
  if (png_ != nullptr) info_ = png_create_info_struct(png_);
  if (png_ == nullptr || info_ == nullptr) return fail({"", "cannot start the PNG decoder", ""});
  png_set_read_fn(png_, this, &PngReader::on_read);
  // A damaged chunk of any kind fails the file, as do the slips libpng would only warn about.
  png_set_crc_action(png_, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_set_benign_errors(png_, 0);
  png_set_user_limits(png_, kMaxSide, kMaxSide);
  if (!read_header()) return false;

  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, colour_type = 0, interlace = 0;
  png_get_IHDR(png_, info_, &width, &height, &bit_depth, &colour_type, &interlace, nullptr,
               nullptr);
  if (bit_depth != 8 || colour_type != PNG_COLOR_TYPE_RGB || interlace != PNG_INTERLACE_NONE) {
    return fail({"", "is not an 8-bit RGB picture without interlacing", ""});
  }
  width_ = width;
  height_ = height;
  png_textp chunks = nullptr;
  const int count = png_get_text(png_, info_, &chunks, nullptr);
  for (int i = 0; i < count; ++i) {
    texts_.push_back({chunks[i].key, chunks[i].text});
  }
  return true;
}

// In the functions below nothing with a destructor is made after setjmp, so the jump back from
// on_error skips no destructor.
bool PngReader::read_header() {
  if (setjmp(png_jmpbuf(png_))) return false;
  png_read_info(png_, info_);
  return true;
}

bool PngReader::read_row(std::uint8_t* rgb) {
  if (png_ == nullptr || failure_ || width_ == 0) return false;
  if (rows_read_ == height_) return fail({"", "has no more rows", ""});
  ++rows_read_;
  return read_next_row(rgb);
}

bool PngReader::read_next_row(std::uint8_t* rgb) {
  if (setjmp(png_jmpbuf(png_))) return false;
  png_read_row(png_, rgb, nullptr);
  if (rows_read_ == height_) png_read_end(png_, nullptr);
  return true;
}
