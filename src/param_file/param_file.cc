// The parameter file: nine CR LF lines in the order of the record, reals in their
// 23-character form.
#include "param_file/param_file.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "param_file/number_words.h"
#include "param_file/real_format.h"
#include "param_file/value_reader.h"
#include "platform/os/files.h"

namespace {

enum ParamFileStatus : std::uint16_t {
  kStatusOk = 0,
  kStatusCannotOpen = 1,
  kStatusMalformedNumber = 2,
  kStatusCannotCreate = 3,
  kStatusCannotWrite = 4,
  kStatusCannotClose = 5,
  kStatusCutShort = 6,
};

constexpr const char* kLineEnd = "\r\n";

std::uint16_t fail(std::uint16_t status, platform::FileFailure found,
                   platform::FileFailure* failure) {
  if (failure != nullptr) *failure = std::move(found);
  return status;
}

std::uint16_t fail_with_system_text(std::uint16_t status, const std::string& path,
                                    const char* action, platform::FileFailure* failure) {
  return fail(status, platform::failure_of_latest_operation(path, action), failure);
}

// The word as it can be read on a terminal: a byte that is not printable ASCII (and the
// backslash that introduces such an escape) shown as an escape, so that no reason is invisible.
std::string printable_word(const std::string& word) {
  std::string shown;
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte > 32 && byte < 127) {
      shown += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    }
  }
  return shown;
}

// The nine values in file order, as a message names the one a file ends before.
constexpr const char* kValueNames[] = {
    "amin",
    "amax",
    "bmin",
    "bmax",
    "the next pixel's column",
    "the next pixel's row",
    "the sequence",
    "the growth rate",
    "the iteration count",
};

// How far the reading of the nine values came.
struct Reading {
  enum Outcome { kComplete, kMalformedNumber, kCutShort } outcome = kComplete;
  std::size_t values_read = 0;  // before the one it stopped at
};

// Reads the record's fields in file order. It stops at the first malformed number, whose field
// is then 0 and whose word the reader still holds, or at the first value the file ends before:
// such a file is damaged (a save cut off, an empty file), and its zeros must not pass for a job.
Reading read_fields(ValueReader& reader, FractalParams& params) {
  Reading reading;
  // Whether the value just read counts, and the reading goes on.
  const auto took_value = [&](bool well_formed) {
    if (!well_formed) {
      reading.outcome = Reading::kMalformedNumber;
    } else if (reader.ended_before_value()) {
      reading.outcome = Reading::kCutShort;
    } else {
      ++reading.values_read;
      return true;
    }
    return false;
  };
  long double* const bounds[] = {&params.amin, &params.amax, &params.bmin, &params.bmax};
  for (long double* bound : bounds) {
    const std::optional<long double> value = reader.read_real();
    *bound = value.value_or(0.0L);
    if (!took_value(value.has_value())) return reading;
  }
  std::uint16_t* const position[] = {&params.cur_x, &params.cur_y};
  for (std::uint16_t* field : position) {
    const std::optional<std::int64_t> value = reader.read_integer();
    *field = low_16_bits(value.value_or(0));
    if (!took_value(value.has_value())) return reading;
  }
  params.sequenz = reader.read_text(kMaxSequenzChars);
  if (!took_value(true)) return reading;  // any text is well-formed
  const std::optional<float> growth_rate = reader.read_single();
  params.growth_rate = growth_rate.value_or(0.0f);
  if (!took_value(growth_rate.has_value())) return reading;
  const std::optional<std::int64_t> iterations = reader.read_integer();
  params.iterations = low_16_bits(iterations.value_or(0));
  took_value(iterations.has_value());
  return reading;
}

// Why a file that did not read in full is refused: "line 3 holds the malformed word \"1.5x\"",
// "ends on line 3, before bmin".
std::string reading_failure(const Reading& reading, const ValueReader& reader) {
  if (reading.outcome == Reading::kMalformedNumber) {
    return "line " + std::to_string(reader.word_line()) + " holds the malformed word \"" +
           printable_word(reader.word()) + "\"";
  }
  return "ends on line " + std::to_string(reader.line()) + ", before " +
         kValueNames[reading.values_read];
}

// The nine lines, each with its line end.
std::vector<std::string> file_lines(const FractalParams& params) {
  std::vector<std::string> lines;
  for (const long double bound : {params.amin, params.amax, params.bmin, params.bmax}) {
    lines.push_back(real_form(bound));
  }
  lines.push_back(std::to_string(params.cur_x));
  lines.push_back(std::to_string(params.cur_y));
  lines.push_back(params.sequenz);
  lines.push_back(real_form(params.growth_rate));
  lines.push_back(std::to_string(params.iterations));
  for (std::string& line : lines) line += kLineEnd;
  return lines;
}

}  // namespace

std::uint16_t load_params(const std::string& path, FractalParams& params,
                          platform::FileFailure* failure) {
  platform::FileSystem& files = platform::file_system();
  const std::unique_ptr<platform::RawFile> file = files.open(path, platform::OpenMode::read);
  if (file == nullptr) {
    return fail_with_system_text(kStatusCannotOpen, path, "cannot open", failure);
  }

  FileCharSource source(*file);
  ValueReader reader(source);
  const Reading reading = read_fields(reader, params);
  if (reading.outcome != Reading::kComplete) {
    file->close();
    const std::uint16_t status =
        reading.outcome == Reading::kCutShort ? kStatusCutShort : kStatusMalformedNumber;
    return fail(status, {path, reading_failure(reading, reader), ""}, failure);
  }
  if (!file->close()) {
    return fail_with_system_text(kStatusCannotClose, path, "cannot close", failure);
  }
  return kStatusOk;
}

std::uint16_t save_params(const std::string& path, const FractalParams& params,
                          platform::FileFailure* failure) {
  ParamsFileSave save;
  const std::uint16_t status = save.begin(path, params, failure);
  return status != kStatusOk ? status : save.end(failure);
}

std::uint16_t ParamsFileSave::begin(const std::string& path, const FractalParams& params,
                                    platform::FileFailure* failure) {
  path_ = path;
  file_ = platform::file_system().create(path);
  if (file_ == nullptr) {
    return fail_with_system_text(kStatusCannotCreate, path, "cannot create", failure);
  }
  // Line by line, as a text file is written; the data must be on the disk before the file
  // counts as saved.
  for (const std::string& line : file_lines(params)) {
    if (!file_->write(line.data(), line.size())) {
      const std::uint16_t status =
          fail_with_system_text(kStatusCannotWrite, path, "cannot write", failure);
      file_->close();
      file_.reset();
      return status;
    }
  }
  file_->start_sync();
  return kStatusOk;
}

std::uint16_t ParamsFileSave::end(platform::FileFailure* failure) {
  const std::unique_ptr<platform::RawFile> file = std::move(file_);
  if (!file->finish_sync()) {
    const std::uint16_t status =
        fail_with_system_text(kStatusCannotWrite, path_, "cannot write", failure);
    file->close();
    return status;
  }
  if (!file->close()) {
    return fail_with_system_text(kStatusCannotClose, path_, "cannot close", failure);
  }
  return kStatusOk;
}
