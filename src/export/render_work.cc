#include "export/render_work.h"

#include <algorithm>

namespace {

// A sample row every twentieth of the picture or closer, as the scan has (row_computer.h): the
// work of rows changes too fast for fewer. For a small picture that is about 1/64 of the
// render; for a large one, whose samples are a smaller share, up to 64.
constexpr std::uint64_t kSampleCostShare = 64;
// Samples of a sample row, in pieces: one piece's samples can be off by half in a row whose
// costly points lie together.
constexpr std::uint64_t kPiecesPerSampleRow = 2;
constexpr std::uint64_t kLeastSampleRows = 20;
constexpr std::uint64_t kMostSampleRows = 64;

}  // namespace

RenderWork::RenderWork(std::uint32_t height, std::uint64_t row_samples, std::uint64_t across,
                       std::uint64_t piece_samples, SampleRows samples)
    : height_(height),
      row_samples_(row_samples),
      across_(std::max<std::uint64_t>(across, 1)),
      samples_(std::clamp<std::uint64_t>(kPiecesPerSampleRow * piece_samples, 1, across_)),
      rows_(std::make_unique<Tally[]>(height)) {
  const std::uint64_t all = row_samples * height;
  sample_rows_ = std::clamp(all / (kSampleCostShare * samples_per_sample_row()), kLeastSampleRows,
                            kMostSampleRows);
  sample_rows_ = std::min<std::uint64_t>(sample_rows_, height);
  if (height <= kFewRows) sample_rows_ = 0;  // the rows themselves are few enough
  if (samples == SampleRows::kNone) sample_rows_ = 0;
  sampled_ = std::make_unique<Tally[]>(sample_rows_);
}

std::optional<double> RenderWork::share_done(std::uint32_t written) {
  if (written % std::max(height_ / kLooks, 1u) != 0 && written != height_) return std::nullopt;
  const auto columns = static_cast<std::uint32_t>(row_samples_);
  work_.resize(height_);
  for (std::uint32_t y = 0; y < height_; ++y) {
    const std::uint64_t samples = rows_[y].samples.load(std::memory_order_acquire);
    work_[y] = {.units = rows_[y].units.load(std::memory_order_relaxed),
                .measured = static_cast<std::uint32_t>(samples),
                .done = y < written ? columns : 0,
                .columns = columns};
  }
  // A row not computed yet is judged by its sample, if it has one.
  for (std::uint64_t sample = 0; sample < sample_rows_; ++sample) {
    const std::uint64_t samples = sampled_[sample].samples.load(std::memory_order_acquire);
    RowWork& row = work_[sample_row(sample)];
    if (samples == 0 || row.measured != 0) continue;
    row.units = sampled_[sample].units.load(std::memory_order_relaxed);
    row.measured = static_cast<std::uint32_t>(samples);
    row.sample = true;
  }
  return share_of_work_done(work_);
}
