// A picture coloured from exponents already computed: an exponent map's, or a fresh render's
// kept in a scratch file. Rows are read in order from the top, once to survey them when the
// colouring needs the whole picture's exponents, and once to colour them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/colour_rule.h"
#include "export/exponent_colouring.h"
#include "export/exponent_map.h"
#include "export/fresh_render.h"
#include "platform/os/file_failure.h"
#include "platform/os/scratch_file.h"

class ExponentRows {
 public:
  virtual ~ExponentRows() = default;
  virtual std::uint32_t width() const = 0;
  virtual std::uint32_t height() const = 0;
  // Back to the top row.
  virtual std::optional<platform::FileFailure> restart() = 0;
  // The next row's width exponents.
  virtual std::optional<platform::FileFailure> next_row(float* exponents) = 0;
};

// An exponent map's rows, read from its file again for every pass.
class MapRows : public ExponentRows {
 public:
  explicit MapRows(std::string path) : path_(std::move(path)) {}
  // The failure says why the file is no exponent map.
  std::optional<platform::FileFailure> open();
  const ExponentMapReader& map() const { return *map_; }
  std::uint32_t width() const override { return map_->size().width; }
  std::uint32_t height() const override { return map_->size().height; }
  std::optional<platform::FileFailure> restart() override { return open(); }
  std::optional<platform::FileFailure> next_row(float* exponents) override;

 private:
  std::string path_;
  std::optional<ExponentMapReader> map_;
  std::uint32_t next_ = 0;
};

// Rows appended to a scratch file as a render hands them over.
class ScratchRows : public ExponentRows {
 public:
  ScratchRows(platform::ScratchFile& file, std::uint32_t width) : file_(file), width_(width) {}
  std::optional<platform::FileFailure> append(const float* exponents);
  std::uint32_t width() const override { return width_; }
  std::uint32_t height() const override { return rows_; }
  std::optional<platform::FileFailure> restart() override;
  std::optional<platform::FileFailure> next_row(float* exponents) override;

 private:
  platform::ScratchFile& file_;
  std::uint32_t width_;
  std::uint32_t rows_ = 0;
  std::uint32_t next_ = 0;
};

// Every row into the survey, then back to the top.
std::optional<platform::FileFailure> survey_rows(ExponentRows& rows, ExponentSurvey& survey);

// Rows of samples, n x n to a pixel (the rows' width and height are n times the picture's),
// coloured and averaged (mean_colours) into the picture's rows for take_row.
struct ColourPassEnd {
  bool completed = false;                             // every row taken
  std::optional<platform::FileFailure> read_failure;  // else, when the rows could not be read
};
ColourPassEnd colour_rows(ExponentRows& rows, std::uint32_t n, const ExponentColouring& colouring,
                          const RowSink& take_row);
