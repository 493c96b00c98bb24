/*
 * Writes and reads a picture's exponents as OpenEXR, a row at a time. The writer goes through
 * OpenEXR's C++ classes onto a stream over the caller's platform file: start fixes the header,
 * write_row feeds rows in order, and finish writes the row offsets and brings out failures that
 * OpenEXR kept quiet about. The reader goes through the C core: both ways of opening end in
 * start_reading, which checks the header before a pixel is decoded, and read_row then copies out
 * of the latest decoded chunk, decoding another when the row lies outside it. Failures carry an
 * empty file name for the caller to fill in.
 */
#include "export/exponent_map.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfStringAttribute.h>
#include <openexr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace {

// OpenEXR's texts of its failures, as the reason of one.
std::string first_line(const char* text) {
  std::string line(text);
  // A text without a line break stays whole, since erasing from end to end removes nothing.
  line.erase(std::find(line.begin(), line.end(), '\n'), line.end());
  return line;
}

// OpenEXR's output stream onto a platform file. OpenEXR swallows a failure in the output
// file's destructor, so the stream keeps its own.
class FileStream : public Imf::OStream {
 public:
  explicit FileStream(platform::RawFile& file) : Imf::OStream("exponent map"), file_(file) {}
  void write(const char c[], int n) override {
    if (!file_.write(c, static_cast<std::size_t>(n))) {
      // Only the first failure is kept, as later ones may merely follow from it. It is asked for
      // before the throw, while the failed write is still the platform's latest operation.
      if (!failed_) failure_ = platform::failure_of_latest_operation("", "cannot write");
      failed_ = true;
      throw std::runtime_error("cannot write");
    }
    // Moves only after a whole write. OpenEXR takes the row offsets it stores from tellp, so this
    // must stay equal to the file's real position, which is taken to be 0 at the start.
    position_ += static_cast<std::uint64_t>(n);
  }
  std::uint64_t tellp() override { return position_; }
  void seekp(std::uint64_t position) override {
    if (!file_.seek(position)) {
      if (!failed_) failure_ = platform::failure_of_latest_operation("", "cannot write");
      failed_ = true;
      throw std::runtime_error("cannot seek");
    }
    position_ = position;
  }
  bool failed() const { return failed_; }
  const platform::FileFailure& failure() const { return failure_; }

 private:
  platform::RawFile& file_;
  std::uint64_t position_ = 0;
  bool failed_ = false;
  platform::FileFailure failure_;
};

// The reader goes through OpenEXR's C core alone. The core checks what a header states against
// the file as it parses it, and the reader checks every chunk against the file before it
// decodes it; OpenEXR's C++ reader allocates what a header states first (an attribute's stated
// size, say), so that a file of a few bytes could make it ask for gigabytes.

// The most a chunk's rows may take decoded, every channel of them: the map's one channel at the
// largest width in OpenEXR's tallest chunks (256 rows) just fits.
constexpr std::uint64_t kLargestChunkBytes = std::uint64_t{64} << 20;
// With sides of 65535 this is 256 * 65535 * 4 = 67107840 bytes against 67108864, so a larger side
// or a wider sample would need a larger limit.
static_assert(std::uint64_t{256} * kLargestSide * sizeof(float) <= kLargestChunkBytes);

// What the core reads from: a file it opens itself, or bytes in memory; and the text of its
// latest failure, which its error handler keeps.
struct CoreInput {
  // Borrowed from the caller of open_memory and not freed here.
  const char* data = nullptr;
  bool in_memory = false;
  // Set for a file as well as for memory, because the checks on chunks and on their offsets
  // compare against it in both cases.
  std::uint64_t size_bytes = 0;
  std::string latest_error;
};

// Copies what there is and returns how much: of 100 bytes, a read of 8 at offset 96 gives 4, and
// one at offset 100 gives 0. The test of the offset comes first so that the subtraction cannot
// wrap below zero.
std::int64_t read_memory(exr_const_context_t, void* user_data, void* buffer, std::uint64_t count,
                         std::uint64_t offset, exr_stream_error_func_ptr_t) {
  const auto* input = static_cast<const CoreInput*>(user_data);
  if (offset >= input->size_bytes) return 0;
  const std::uint64_t available = std::min<std::uint64_t>(count, input->size_bytes - offset);
  std::memcpy(buffer, input->data + offset, available);
  return static_cast<std::int64_t>(available);
}

std::int64_t memory_size(exr_const_context_t, void* user_data) {
  return static_cast<std::int64_t>(static_cast<const CoreInput*>(user_data)->size_bytes);
}

// The user data is the CoreInput that start_reading put into the initializer. A later message
// replaces an earlier one, so whoever wants the text of one operation clears it beforehand.
void keep_latest_error(exr_const_context_t context, exr_result_t, const char* message) {
  void* user_data = nullptr;
  if (exr_get_user_data(context, &user_data) == EXR_ERR_SUCCESS && user_data != nullptr &&
      message != nullptr) {
    static_cast<CoreInput*>(user_data)->latest_error = first_line(message);
  }
}

// Reads four bytes without asking for a length, so both ways of opening make sure of four bytes
// before they call it.
bool has_exr_magic(const char* bytes) {
  return static_cast<unsigned char>(bytes[0]) == 0x76 &&
         static_cast<unsigned char>(bytes[1]) == 0x2f &&
         static_cast<unsigned char>(bytes[2]) == 0x31 &&
         static_cast<unsigned char>(bytes[3]) == 0x01;
}

// Goes by the stated length and not by a terminating zero; a missing or empty string gives "".
std::string text_of(const exr_attr_string_t& text) {
  if (text.str == nullptr || text.length <= 0) return "";
  return std::string(text.str, static_cast<std::size_t>(text.length));
}

// Width first, as in "640x480". start_reading compares this with the map's size attribute
// character by character, so the spelling here must match the one written into maps.
std::string size_text(PictureSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

// start_reading refuses a map that lacks any of these, so a key added here shuts out maps written
// without it. The key "size" must stay, because start_reading uses its entry without asking
// whether it was found.
const std::vector<std::string>& exponent_map_keys() {
  static const std::vector<std::string> keys = {
      "amin",        "amax",          "bmin",          "bmax",          "sequenz",
      "growth rate", "iterations",    "scan column",   "scan row",      "size",
      "fit",         "rendered amin", "rendered amax", "rendered bmin", "rendered bmax"};
  return keys;
}

class ExponentMapWriter::Impl {
 public:
  explicit Impl(platform::RawFile& file) : stream(file) {}
  // Declared before the output, so that it is destroyed after it: closing the output still writes
  // through the stream.
  FileStream stream;
  std::unique_ptr<Imf::OutputFile> output;
  std::vector<float> row;
};

ExponentMapWriter::ExponentMapWriter(platform::RawFile& file)
    : impl_(std::make_unique<Impl>(file)) {}

ExponentMapWriter::~ExponentMapWriter() {
  // A map left unfinished is abandoned by the caller; its offsets need not be written.
  try {
    impl_->output.reset();
  } catch (...) {
  }
}

bool ExponentMapWriter::start(PictureSize size, const std::vector<PngText>& texts) {
  try {
    Imf::Header header(static_cast<int>(size.width), static_cast<int>(size.height), 1.0f,
                       Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y, Imf::ZIP_COMPRESSION);
    header.channels().insert(kMapChannel, Imf::Channel(Imf::FLOAT));
    for (const PngText& text : texts) {
      header.insert(kMapAttributePrefix + text.key, Imf::StringAttribute(text.value));
    }
    // Sized before the frame buffer takes its address. Resizing it later could move it and leave
    // OpenEXR reading from freed memory.
    impl_->row.resize(size.width);
    impl_->output = std::make_unique<Imf::OutputFile>(impl_->stream, header);
    // A y stride of 0: every row is taken from the one row buffer.
    Imf::FrameBuffer frame;
    frame.insert(kMapChannel, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(impl_->row.data()),
                                         sizeof(float), 0));
    impl_->output->setFrameBuffer(frame);
  } catch (const std::exception& error) {
    // The stream's own failure comes first, since it was taken from the platform when the
    // operation failed; OpenEXR's text serves for failures that never reached the stream, such as
    // a header it refuses.
    failure_ = impl_->stream.failed() ? impl_->stream.failure()
                                      : platform::FileFailure{"", "cannot write", error.what()};
    return false;
  }
  return true;
}

// Needs as many exponents as the map is wide. OpenEXR gathers rows into compressed chunks, so a
// failure to write may show only some rows after the one that was lost. Before start, and after
// finish, it returns false without setting a failure.
bool ExponentMapWriter::write_row(const float* exponents) {
  if (failure_ || !impl_->output) return false;
  std::copy(exponents, exponents + impl_->row.size(), impl_->row.begin());
  try {
    impl_->output->writePixels(1);
  } catch (const std::exception& error) {
    failure_ = impl_->stream.failed() ? impl_->stream.failure()
                                      : platform::FileFailure{"", "cannot write", error.what()};
    return false;
  }
  return true;
}

bool ExponentMapWriter::finish() {
  if (failure_ || !impl_->output) return false;
  try {
    impl_->output.reset();  // writes the row offsets
  } catch (const std::exception& error) {
    failure_ = platform::FileFailure{"", "cannot write", error.what()};
  }
  // The output's destructor does not throw when its last writes fail, so the stream has to be
  // asked; without this a map cut short by a full disk would pass as written.
  if (!failure_ && impl_->stream.failed()) failure_ = impl_->stream.failure();
  return !failure_;
}

class ExponentMapReader::Impl {
 public:
  ~Impl() {
    // The decoder goes first, as destroying it needs the context it was made with.
    if (decoder_started) exr_decoding_destroy(context, &decoder);
    if (context != nullptr) exr_finish(&context);
  }
  // The core's text of a failure: the handler's, or else the code's.
  std::string reason(exr_result_t result) const {
    return input.latest_error.empty() ? exr_get_default_error_message(result) : input.latest_error;
  }
  std::optional<platform::FileFailure> decode_chunk_of(std::uint32_t y, PictureSize size);

  CoreInput input;
  exr_context_t context = nullptr;
  // Filled in by start_reading; decode_chunk_of takes it as the most rows a chunk may claim.
  std::int32_t lines_per_chunk = 0;
  exr_decode_pipeline_t decoder = EXR_DECODE_PIPELINE_INITIALIZER;
  bool decoder_started = false;
  // The latest chunk decoded: its rows of channel L, so that each chunk is decoded once.
  std::vector<float> chunk;
  std::uint32_t chunk_first_row = 0;
  // 0 means that no chunk is held, which makes read_row decode whatever row it is asked for.
  std::uint32_t chunk_rows = 0;
};

std::optional<platform::FileFailure> ExponentMapReader::Impl::decode_chunk_of(std::uint32_t y,
                                                                              PictureSize size) {
  const std::string damaged = "is damaged at row " + std::to_string(y);
  // Forgets the old chunk before its buffer is touched, so that after a failure halfway read_row
  // cannot hand out a mixture of old and new rows.
  chunk_rows = 0;
  input.latest_error.clear();
  exr_chunk_info_t info{};
  exr_result_t result = exr_read_scanline_chunk_info(context, 0, static_cast<int>(y), &info);
  if (result != EXR_ERR_SUCCESS) return platform::FileFailure{"", damaged, reason(result)};
  // The start is compared with y before the subtraction, which therefore cannot wrap. For y = 20,
  // a chunk from row 16 with 16 rows passes, as 20 - 16 = 4 is below 16. The last chunk may be
  // shorter than the others, so the height is only bounded, but the width must be the map's
  // because the rows are laid out by it.
  if (info.start_y < 0 || static_cast<std::uint32_t>(info.start_y) > y || info.height < 1 ||
      info.height > lines_per_chunk ||
      y - static_cast<std::uint32_t>(info.start_y) >= static_cast<std::uint32_t>(info.height) ||
      info.width < 0 || static_cast<std::uint32_t>(info.width) != size.width) {
    return platform::FileFailure{"", damaged, "its chunk does not hold the row"};
  }
  // Compared by subtraction because offset plus size could overflow. In a file of 1000 bytes, a
  // chunk of 200 at offset 900 is refused, as only 100 remain.
  if (info.data_offset > input.size_bytes ||
      info.packed_size > input.size_bytes - info.data_offset) {
    return platform::FileFailure{"", damaged, "its chunk runs past the end of the file"};
  }
  if (info.unpacked_size > kLargestChunkBytes) {
    return platform::FileFailure{"", damaged, "its chunk is larger than its rows"};
  }
  // Room for channel L alone. The height is at most lines_per_chunk, so the limit that
  // start_reading checked holds here too.
  chunk.resize(std::size_t{size.width} * static_cast<std::uint32_t>(info.height));
  // The first chunk sets the decoder up and later ones reuse it.
  result = decoder_started ? exr_decoding_update(context, 0, &info, &decoder)
                           : exr_decoding_initialize(context, 0, &info, &decoder);
  if (result != EXR_ERR_SUCCESS) return platform::FileFailure{"", damaged, reason(result)};
  decoder_started = true;
  // Channel L into the chunk's rows; any other channel is decoded but kept nowhere.
  for (int i = 0; i < decoder.channel_count; ++i) {
    exr_coding_channel_info_t& channel = decoder.channels[i];
    if (channel.channel_name != nullptr && std::strcmp(channel.channel_name, kMapChannel) == 0) {
      // Set again for every chunk, since the resize above may have moved the rows.
      channel.decode_to_ptr = reinterpret_cast<std::uint8_t*>(chunk.data());
      channel.user_pixel_stride = sizeof(float);
      channel.user_line_stride = static_cast<std::int32_t>(sizeof(float) * size.width);
      channel.user_bytes_per_element = sizeof(float);
      channel.user_data_type = EXR_PIXEL_FLOAT;
    } else {
      channel.decode_to_ptr = nullptr;
    }
  }
  // Comes after the loop because the choice of routines depends on the types and strides set
  // there.
  result = exr_decoding_choose_default_routines(context, 0, &decoder);
  if (result == EXR_ERR_SUCCESS) result = exr_decoding_run(context, 0, &decoder);
  if (result != EXR_ERR_SUCCESS) return platform::FileFailure{"", damaged, reason(result)};
  chunk_first_row = static_cast<std::uint32_t>(info.start_y);
  chunk_rows = static_cast<std::uint32_t>(info.height);
  return std::nullopt;
}

// An empty Impl has a null context, so that read_row before any opening returns a failure.
ExponentMapReader::ExponentMapReader() : impl_(std::make_unique<Impl>()) {}
ExponentMapReader::~ExponentMapReader() = default;

std::optional<platform::FileFailure> ExponentMapReader::open_file(const std::string& path) {
  // A fresh Impl closes any map opened before and drops its chunk and its error text.
  impl_ = std::make_unique<Impl>();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return platform::FileFailure{"", "cannot open", std::strerror(errno)};
  char magic[4] = {};
  const std::size_t magic_bytes = std::fread(magic, 1, sizeof magic, file);
  const bool sized = std::fseek(file, 0, SEEK_END) == 0;
  const long size_bytes = sized ? std::ftell(file) : -1;
  // Closed again because the core opens the path itself; this handle served only for the first
  // bytes and the size.
  std::fclose(file);
  if (magic_bytes != sizeof magic || !has_exr_magic(magic)) {
    return platform::FileFailure{"", "is not an OpenEXR file", ""};
  }
  if (size_bytes < 0) return platform::FileFailure{"", "cannot read", std::strerror(errno)};
  impl_->input.size_bytes = static_cast<std::uint64_t>(size_bytes);
  return start_reading(path.c_str());
}

std::optional<platform::FileFailure> ExponentMapReader::open_memory(const char* data,
                                                                    std::size_t size_bytes) {
  impl_ = std::make_unique<Impl>();
  if (size_bytes < 4 || !has_exr_magic(data)) {
    return platform::FileFailure{"", "is not an OpenEXR file", ""};
  }
  impl_->input.data = data;
  impl_->input.in_memory = true;
  impl_->input.size_bytes = size_bytes;
  // Only a name for messages: with read_fn set, the core opens no file.
  return start_reading("exponent map");
}

std::optional<platform::FileFailure> ExponentMapReader::start_reading(const char* file_name) {
  exr_context_initializer_t initializer = EXR_DEFAULT_CONTEXT_INITIALIZER;
  initializer.error_handler_fn = keep_latest_error;
  // The context keeps this pointer, so the input must not move while the context lives; it lies
  // inside the Impl on the heap, which outlasts the context.
  initializer.user_data = &impl_->input;
  if (impl_->input.in_memory) {
    initializer.read_fn = read_memory;
    initializer.size_fn = memory_size;
  }
  exr_context_t& context = impl_->context;
  const exr_result_t started = exr_start_read(&context, file_name, &initializer);
  // The core leaves out an attribute it cannot read and goes on, having told why: such a
  // header is damaged too.
  if (started != EXR_ERR_SUCCESS || !impl_->input.latest_error.empty()) {
    return platform::FileFailure{"", "is a damaged OpenEXR file", impl_->reason(started)};
  }
  const char* not_a_map = "is not an exponent map";
  int parts = 0;
  exr_storage_t storage = EXR_STORAGE_LAST_TYPE;
  // Every later call asks for part 0 and reads by scanlines, so files of several parts and tiled
  // or deep ones are refused here.
  if (exr_get_count(context, &parts) != EXR_ERR_SUCCESS || parts != 1 ||
      exr_get_storage(context, 0, &storage) != EXR_ERR_SUCCESS || storage != EXR_STORAGE_SCANLINE) {
    return platform::FileFailure{"", not_a_map, "it is not a single-part scanline OpenEXR file"};
  }
  exr_attr_box2i_t window{};
  if (exr_get_data_window(context, 0, &window) != EXR_ERR_SUCCESS || window.min.x != 0 ||
      window.min.y != 0 || window.max.x < 0 || window.max.y < 0 ||
      window.max.x >= static_cast<std::int32_t>(kLargestSide) ||
      window.max.y >= static_cast<std::int32_t>(kLargestSide)) {
    return platform::FileFailure{"", not_a_map,
                                 "its data window is not 1 to 65535 pixels each way from 0,0"};
  }
  // The window's corners are inclusive: a maximum of 639,479 makes 640 x 480.
  size_ = {static_cast<std::uint32_t>(window.max.x) + 1,
           static_cast<std::uint32_t>(window.max.y) + 1};

  const exr_attr_chlist_t* channels = nullptr;
  if (exr_get_channels(context, 0, &channels) != EXR_ERR_SUCCESS || channels == nullptr) {
    return platform::FileFailure{"", not_a_map, "it has no channel L"};
  }
  const exr_attr_chlist_entry_t* map_channel = nullptr;
  std::uint64_t pixel_bytes = 0;  // of every channel
  for (int i = 0; i < channels->num_channels; ++i) {
    const exr_attr_chlist_entry_t& channel = channels->entries[i];
    if (text_of(channel.name) == kMapChannel) map_channel = &channel;
    // Half floats take 2 bytes, the other types 4. Other channels are counted as well, because the
    // core unpacks the whole chunk even though only L is kept.
    pixel_bytes += channel.pixel_type == EXR_PIXEL_HALF ? 2 : 4;
  }
  if (map_channel == nullptr) return platform::FileFailure{"", not_a_map, "it has no channel L"};
  if (map_channel->pixel_type != EXR_PIXEL_FLOAT) {
    return platform::FileFailure{"", not_a_map, "its channel L is not of 32-bit floats"};
  }
  // A subsampled channel holds fewer values than pixels and would leave gaps in the rows.
  if (map_channel->x_sampling != 1 || map_channel->y_sampling != 1) {
    return platform::FileFailure{"", not_a_map, "its channel L is subsampled"};
  }
  std::int32_t& lines = impl_->lines_per_chunk;
  if (exr_get_scanlines_per_chunk(context, 0, &lines) != EXR_ERR_SUCCESS || lines < 1) {
    return platform::FileFailure{"", "is a damaged OpenEXR file", "its compression is unknown"};
  }
  // Channels are sampled at most once a pixel, so this is the most a chunk decodes to.
  if (pixel_bytes * size_.width * static_cast<std::uint32_t>(lines) > kLargestChunkBytes) {
    return platform::FileFailure{
        "", not_a_map,
        "its chunks of " + std::to_string(lines) + " rows take more than 64 MiB decoded"};
  }

  // The core reads the chunks' offsets when the first row is read, once it has allocated room
  // for as many as the data window needs: eight bytes each, which must be in the file.
  std::int32_t chunks = 0;
  // A map of 480 rows in chunks of 16 has 30 chunks, so its file must have at least 240 bytes.
  if (exr_get_chunk_count(context, 0, &chunks) != EXR_ERR_SUCCESS || chunks < 1 ||
      std::uint64_t{8} * static_cast<std::uint32_t>(chunks) > impl_->input.size_bytes) {
    return platform::FileFailure{
        "", "is a damaged OpenEXR file",
        "the offsets of its " + std::to_string(chunks) + " chunks do not fit in the file"};
  }

  texts_.clear();
  for (const std::string& key : exponent_map_keys()) {
    const std::string name = kMapAttributePrefix + key;
    const exr_attribute_t* attribute = nullptr;
    // The type is tested before the string is looked at, since the attribute's value is a union.
    if (exr_get_attribute_by_name(context, 0, name.c_str(), &attribute) != EXR_ERR_SUCCESS ||
        attribute == nullptr || attribute->type != EXR_ATTR_STRING ||
        attribute->string == nullptr) {
      return platform::FileFailure{"", not_a_map, "it has no text attribute \"" + name + "\""};
    }
    texts_.push_back({key, text_of(*attribute->string)});
  }
  const auto size_attribute =
      std::find_if(texts_.begin(), texts_.end(), [](const PngText& t) { return t.key == "size"; });
  // Refuses a map whose pixels no longer fit its texts, such as one that says 640x480 but whose
  // window is 320 x 240.
  if (size_attribute->value != size_text(size_)) {
    return platform::FileFailure{"", not_a_map,
                                 "its attribute \"lyapunov size\" says " + size_attribute->value +
                                     " but it holds " + size_text(size_)};
  }
  return std::nullopt;
}

std::optional<platform::FileFailure> ExponentMapReader::read_row(std::uint32_t y,
                                                                 float* exponents) {
  if (impl_->context == nullptr || y >= size_.height) {
    return platform::FileFailure{"", "has no row " + std::to_string(y), ""};
  }
  // Rows 16 to 31 held, row 20 is copied from four widths into the chunk, while rows 15 and 32
  // need another. Going back to an earlier chunk decodes it again. On failure the caller's
  // exponents are left untouched.
  if (y < impl_->chunk_first_row || y - impl_->chunk_first_row >= impl_->chunk_rows) {
    if (auto failure = impl_->decode_chunk_of(y, size_)) return failure;
  }
  const float* row = impl_->chunk.data() + std::size_t{y - impl_->chunk_first_row} * size_.width;
  std::copy(row, row + size_.width, exponents);
  return std::nullopt;
}
