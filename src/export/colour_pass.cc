/*
 * Runs stored exponents through a survey pass and a colouring pass, buffering one row of pixels at
 * a time. Both row sources keep their place in next_, which going back to the top sets to 0, and
 * each pass reads height() rows from wherever the source stands, so it must stand at the top when
 * a pass begins. survey_rows leaves it there for colour_rows.
 */
#include "export/colour_pass.h"

#include <utility>

// Has to run before width, height or next_row, which dereference map_.
std::optional<platform::FileFailure> MapRows::open() {
  map_.reset();
  map_.emplace();
  next_ = 0;
  return map_->open_file(path_);
}

std::optional<platform::FileFailure> MapRows::next_row(float* exponents) {
  return map_->read_row(next_++, exponents);
}

std::optional<platform::FileFailure> ScratchRows::append(const float* exponents) {
  if (auto failure = file_.append(exponents, sizeof(float) * width_)) return failure;
  ++rows_;
  return std::nullopt;
}

std::optional<platform::FileFailure> ScratchRows::restart() {
  next_ = 0;
  return std::nullopt;
}

// Row k starts at byte 4 * width * k, worked out in 64 bits so that files past 4 GiB do not wrap.
std::optional<platform::FileFailure> ScratchRows::next_row(float* exponents) {
  const std::uint64_t row_bytes = sizeof(float) * std::uint64_t{width_};
  return file_.read_at(row_bytes * next_++, exponents, row_bytes);
}

std::optional<platform::FileFailure> survey_rows(ExponentRows& rows, ExponentSurvey& survey) {
  std::vector<float> row(rows.width());
  for (std::uint32_t y = 0; y < rows.height(); ++y) {
    if (auto failure = rows.next_row(row.data())) return failure;
    survey.add_row(row);
  }
  return rows.restart();
}

ColourPassEnd colour_rows(ExponentRows& rows, std::uint32_t n, const ExponentColouring& colouring,
                          const RowSink& take_row) {
  const std::uint32_t width = rows.width() / n;
  std::vector<float> samples(std::size_t{rows.width()} * n);
  std::vector<std::uint8_t> rgb(std::size_t{3} * width);
  std::vector<PixelColour> colours;
  for (std::uint32_t y = 0; y < rows.height() / n; ++y) {
    for (std::uint32_t j = 0; j < n; ++j) {
      if (auto failure = rows.next_row(samples.data() + std::size_t{j} * rows.width())) {
        return {false, std::move(failure)};
      }
    }
    mean_colours(samples.data(), rows.width(), width, n, colouring, colours, rgb.data());
    // A sink returning false ends the pass without a read_failure, which tells a stop from a read
    // error.
    if (!take_row(rgb.data())) return {false, std::nullopt};
  }
  return {true, std::nullopt};
}
