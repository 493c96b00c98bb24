#include "export/exponent_map.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfStandardAttributes.h>
#include <ImfStdIO.h>
#include <ImfStringAttribute.h>
#include <ImfVersion.h>
#include <openexr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace {

// OpenEXR reports by exceptions; they end in this file, as failures.
std::string first_line(const char* text) {
  std::string line(text);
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
      if (!failed_) failure_ = platform::failure_of_latest_operation("", "cannot write");
      failed_ = true;
      throw std::runtime_error("cannot write");
    }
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

// A map held in memory, for the fuzzer and for any caller that has read the file.
class MemoryStream : public Imf::IStream {
 public:
  MemoryStream(const char* data, std::size_t size_bytes)
      : Imf::IStream("exponent map"), data_(data), size_(size_bytes) {}
  bool read(char c[], int n) override {
    const auto count = static_cast<std::size_t>(n);
    if (n < 0 || count > size_ - position_) throw std::runtime_error("ends early");
    std::memcpy(c, data_ + position_, count);
    position_ += count;
    return position_ < size_;
  }
  std::uint64_t tellg() override { return position_; }
  void seekg(std::uint64_t position) override {
    if (position > size_) throw std::runtime_error("ends early");
    position_ = position;
  }
  void clear() override {}

 private:
  const char* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// OpenEXR's C++ reader allocates what a header states before it reads it (an attribute's
// stated size, row offsets for the whole data window), so that a file of a few bytes can make
// it ask for gigabytes. Its C core checks every size against the file first: the header goes
// through the core, and only a single-part scanline file of a map's size goes on to the C++
// reader.
struct MemoryBytes {
  const char* data;
  std::size_t size_bytes;
};

std::int64_t read_memory(exr_const_context_t, void* user_data, void* buffer, std::uint64_t count,
                         std::uint64_t offset, exr_stream_error_func_ptr_t) {
  const auto* memory = static_cast<const MemoryBytes*>(user_data);
  if (offset >= memory->size_bytes) return 0;
  const std::uint64_t available = std::min<std::uint64_t>(count, memory->size_bytes - offset);
  std::memcpy(buffer, memory->data + offset, available);
  return static_cast<std::int64_t>(available);
}

std::int64_t memory_size(exr_const_context_t, void* user_data) {
  return static_cast<std::int64_t>(static_cast<const MemoryBytes*>(user_data)->size_bytes);
}

void keep_quiet(exr_const_context_t, exr_result_t, const char*) {}

std::optional<platform::FileFailure> check_with_core(const std::string& path,
                                                     const MemoryBytes* memory) {
  exr_context_initializer_t initializer = EXR_DEFAULT_CONTEXT_INITIALIZER;
  initializer.error_handler_fn = keep_quiet;
  if (memory != nullptr) {
    initializer.user_data = const_cast<MemoryBytes*>(memory);
    initializer.read_fn = read_memory;
    initializer.size_fn = memory_size;
  }
  exr_context_t context = nullptr;
  const exr_result_t started =
      exr_start_read(&context, memory != nullptr ? "exponent map" : path.c_str(), &initializer);
  std::optional<platform::FileFailure> failure;
  int parts = 0;
  exr_storage_t storage = EXR_STORAGE_LAST_TYPE;
  exr_attr_box2i_t window{};
  if (started != EXR_ERR_SUCCESS) {
    failure = platform::FileFailure{"", "is a damaged OpenEXR file",
                                    exr_get_default_error_message(started)};
  } else if (exr_get_count(context, &parts) != EXR_ERR_SUCCESS || parts != 1 ||
             exr_get_storage(context, 0, &storage) != EXR_ERR_SUCCESS ||
             storage != EXR_STORAGE_SCANLINE) {
    failure = platform::FileFailure{"", "is not an exponent map",
                                    "it is not a single-part scanline OpenEXR file"};
  } else if (exr_get_data_window(context, 0, &window) != EXR_ERR_SUCCESS || window.min.x != 0 ||
             window.min.y != 0 || window.max.x < 0 || window.max.y < 0 ||
             window.max.x >= static_cast<std::int32_t>(kLargestSide) ||
             window.max.y >= static_cast<std::int32_t>(kLargestSide)) {
    failure = platform::FileFailure{"", "is not an exponent map",
                                    "its data window is not 1 to 65535 pixels each way from 0,0"};
  }
  if (context != nullptr) exr_finish(&context);
  return failure;
}

std::string size_text(PictureSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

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
    impl_->row.resize(size.width);
    impl_->output = std::make_unique<Imf::OutputFile>(impl_->stream, header);
    // A y stride of 0: every row is taken from the one row buffer.
    Imf::FrameBuffer frame;
    frame.insert(kMapChannel, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(impl_->row.data()),
                                         sizeof(float), 0));
    impl_->output->setFrameBuffer(frame);
  } catch (const std::exception& error) {
    failure_ = impl_->stream.failed() ? impl_->stream.failure()
                                      : platform::FileFailure{"", "cannot write", error.what()};
    return false;
  }
  return true;
}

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
  if (!failure_ && impl_->stream.failed()) failure_ = impl_->stream.failure();
  return !failure_;
}

class ExponentMapReader::Impl {
 public:
  std::unique_ptr<Imf::IStream> stream;
  std::unique_ptr<Imf::InputFile> input;
  std::vector<float> row;
};

ExponentMapReader::ExponentMapReader() : impl_(std::make_unique<Impl>()) {}
ExponentMapReader::~ExponentMapReader() = default;

std::optional<platform::FileFailure> ExponentMapReader::open_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return platform::FileFailure{"", "cannot open", std::strerror(errno)};
  char magic[4] = {};
  const std::size_t magic_bytes = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  if (magic_bytes != sizeof magic || !Imf::isImfMagic(magic)) {
    return platform::FileFailure{"", "is not an OpenEXR file", ""};
  }
  if (auto failure = check_with_core(path, nullptr)) return failure;
  try {
    impl_->stream = std::make_unique<Imf::StdIFStream>(path.c_str());
    impl_->input = std::make_unique<Imf::InputFile>(*impl_->stream);
  } catch (const std::exception& error) {
    return platform::FileFailure{"", "is a damaged OpenEXR file", first_line(error.what())};
  }
  return check_header();
}

std::optional<platform::FileFailure> ExponentMapReader::open_memory(const char* data,
                                                                    std::size_t size_bytes) {
  if (size_bytes < 4 || !Imf::isImfMagic(data)) {
    return platform::FileFailure{"", "is not an OpenEXR file", ""};
  }
  const MemoryBytes memory{data, size_bytes};
  if (auto failure = check_with_core("", &memory)) return failure;
  try {
    impl_->stream = std::make_unique<MemoryStream>(data, size_bytes);
    impl_->input = std::make_unique<Imf::InputFile>(*impl_->stream);
  } catch (const std::exception& error) {
    return platform::FileFailure{"", "is a damaged OpenEXR file", first_line(error.what())};
  }
  return check_header();
}

std::optional<platform::FileFailure> ExponentMapReader::check_header() {
  const Imf::Header& header = impl_->input->header();
  const char* not_a_map = "is not an exponent map";
  const Imf::Channel* channel = header.channels().findChannel(kMapChannel);
  if (channel == nullptr) return platform::FileFailure{"", not_a_map, "it has no channel L"};
  if (channel->type != Imf::FLOAT) {
    return platform::FileFailure{"", not_a_map, "its channel L is not of 32-bit floats"};
  }
  if (channel->xSampling != 1 || channel->ySampling != 1) {
    return platform::FileFailure{"", not_a_map, "its channel L is subsampled"};
  }
  const Imath::Box2i window = header.dataWindow();
  const std::int64_t width = std::int64_t{window.max.x} - window.min.x + 1;
  const std::int64_t height = std::int64_t{window.max.y} - window.min.y + 1;
  if (window.min.x != 0 || window.min.y != 0 || width < 1 || height < 1 || width > kLargestSide ||
      height > kLargestSide) {
    return platform::FileFailure{"", not_a_map,
                                 "its data window is not 1 to 65535 pixels each way from 0,0"};
  }
  size_ = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  texts_.clear();
  for (const std::string& key : exponent_map_keys()) {
    const std::string name = kMapAttributePrefix + key;
    const auto* attribute = header.findTypedAttribute<Imf::StringAttribute>(name);
    if (attribute == nullptr) {
      return platform::FileFailure{"", not_a_map, "it has no text attribute \"" + name + "\""};
    }
    texts_.push_back({key, attribute->value()});
  }
  const auto size_attribute =
      std::find_if(texts_.begin(), texts_.end(), [](const PngText& t) { return t.key == "size"; });
  if (size_attribute->value != size_text(size_)) {
    return platform::FileFailure{"", not_a_map,
                                 "its attribute \"lyapunov size\" says " + size_attribute->value +
                                     " but it holds " + size_text(size_)};
  }
  try {
    impl_->row.resize(size_.width);
    Imf::FrameBuffer frame;
    frame.insert(kMapChannel, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(impl_->row.data()),
                                         sizeof(float), 0));
    impl_->input->setFrameBuffer(frame);
  } catch (const std::exception& error) {
    return platform::FileFailure{"", "is a damaged OpenEXR file", first_line(error.what())};
  }
  return std::nullopt;
}

std::optional<platform::FileFailure> ExponentMapReader::read_row(std::uint32_t y,
                                                                 float* exponents) {
  try {
    impl_->input->readPixels(static_cast<int>(y));
  } catch (const std::exception& error) {
    return platform::FileFailure{"", "is damaged at row " + std::to_string(y),
                                 first_line(error.what())};
  }
  std::copy(impl_->row.begin(), impl_->row.end(), exponents);
  return std::nullopt;
}
