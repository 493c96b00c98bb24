// The work of a fresh render's rows, for telling how much of it is done (work_estimate.h). Rows
// are measured as the workers finish their pieces; so that the share can be told from the
// start, the workers first measure a few sample rows spread over the picture, two pieces' worth
// of samples along each, and drop what they computed. These cost at most about 1/64 of a render
// of a few hundred rows, and a smaller share of a larger one.
//
// A sample row's samples lie in runs of kSampleRun neighbouring columns spread along its first
// sub-row, so that the kernels take them in groups as the pieces': as full (the last one too),
// of neighbours whose orbits end at alike times. Samples spread one by one would leave the
// groups emptier where orbits end early, and seem to cost more.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/work_estimate.h"

class RenderWork {
 public:
  static constexpr std::uint64_t kSampleRun = 64;

  enum class SampleRows { kNone, kSpread };

  // `height` rows of `row_samples` samples each, `across` of them in each sub-row, computed in
  // pieces of `piece_samples`; with sample rows spread over them, or none.
  RenderWork(std::uint32_t height, std::uint64_t row_samples, std::uint64_t across,
             std::uint64_t piece_samples, SampleRows samples = SampleRows::kSpread);

  std::uint64_t sample_rows() const { return sample_rows_; }
  // How many samples a sample row has, and the column in its sub-row of the i-th.
  std::uint64_t samples_per_sample_row() const { return samples_; }
  std::uint32_t sample_column(std::uint64_t i) const {
    // The columns between the runs shared out evenly: half a share before the first run, one
    // between two, half after the last.
    const std::uint64_t run = i / kSampleRun, runs = (samples_ + kSampleRun - 1) / kSampleRun;
    const std::uint64_t gaps = across_ - samples_;
    return static_cast<std::uint32_t>(i + gaps * (2 * run + 1) / (2 * runs));
  }
  // The row that sample row `sample` measures, spread evenly over the picture.
  std::uint32_t sample_row(std::uint64_t sample) const {
    return static_cast<std::uint32_t>((2 * sample + 1) * height_ / (2 * sample_rows_));
  }

  // From the workers: a sample row measured, a piece of a row finished (work_tally.h units).
  void sample_measured(std::uint64_t sample, std::uint64_t units) {
    sampled_[sample].add(units, samples_per_sample_row());
  }
  void piece_done(std::uint32_t row, std::uint64_t units, std::uint64_t samples) {
    rows_[row].add(units, samples);
  }

  // On the writer's thread: the share of the work done once `written` rows are written. Only
  // worked out about kLooks times a render and for the last row: it looks at every row, and
  // those that workers are finishing meanwhile cost a trip to their caches.
  std::optional<double> share_done(std::uint32_t written);

 private:
  static constexpr std::uint32_t kLooks = 64;
  // The work of the samples of a row measured so far.
  struct Tally {
    std::atomic<std::uint64_t> units{0};
    std::atomic<std::uint64_t> samples{0};  // raised after units
    void add(std::uint64_t more_units, std::uint64_t more_samples) {
      units.fetch_add(more_units, std::memory_order_relaxed);
      samples.fetch_add(more_samples, std::memory_order_release);
    }
  };

  const std::uint32_t height_;
  const std::uint64_t row_samples_;
  const std::uint64_t across_;
  const std::uint64_t samples_;  // of a sample row
  std::uint64_t sample_rows_ = 0;
  std::unique_ptr<Tally[]> rows_;
  std::unique_ptr<Tally[]> sampled_;  // by sample row
  std::vector<RowWork> work_;
};
