#include "export/fresh_render.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/grid_exponents.h"
#include "engine/fast/work_tally.h"
#include "engine/log_table.h"
#include "engine/scan_geometry.h"
#include "export/exponent_colouring.h"
#include "export/render_work.h"

namespace {

// A piece is what a worker computes at a time: a run of pixels of one row with all their
// samples. Quarter rows at most, so that the workers end a picture nearly together.
constexpr std::uint32_t kSamplesPerPiece = 4096;
constexpr std::uint32_t kPiecesPerRowAtLeast = 4;

// What a finished row holds: its pixels' colours, or their exponents (one sample per pixel).
enum class RowKind { kColours, kExponents };

class FreshRenderer {
 public:
  struct Slot {
    std::vector<std::uint8_t> rgb;  // kColours
    std::vector<float> exponents;   // kExponents
    std::uint32_t pieces_done = 0;  // under mutex_
    std::int64_t ready_row = -1;    // under mutex_: the row whose pixels the slot holds
  };
  using SlotSink = std::function<bool(const Slot&)>;

  // The finished rows waiting for the writer take about row_store_bytes, whatever the width,
  // so memory stays bounded.
  FreshRenderer(const FractalParams& params, PictureSize size, unsigned supersample, RowKind kind,
                fast::FastJob job, std::size_t row_store_bytes, RenderWork::SampleRows samples,
                ExponentColouring colouring = program_colours)
      : size_(size),
        n_(supersample),
        kind_(kind),
        colouring_(std::move(colouring)),
        job_(std::move(job)),
        steps_(scan_steps_for_size(params, size.width * supersample, size.height * supersample)) {
    const std::uint32_t by_width = (size.width + kPiecesPerRowAtLeast - 1) / kPiecesPerRowAtLeast;
    piece_width_ = std::max<std::uint32_t>(1, std::min(by_width, kSamplesPerPiece / (n_ * n_)));
    pieces_per_row_ = (size.width + piece_width_ - 1) / piece_width_;
    assert(kind == RowKind::kColours || supersample == 1);
    const std::size_t row_bytes =
        (kind == RowKind::kColours ? std::size_t{3} : sizeof(float)) * size.width;
    slot_count_ =
        std::min<std::size_t>(std::max<std::size_t>(row_store_bytes / row_bytes, 2), size.height);
    slots_ = std::make_unique<Slot[]>(slot_count_);
    for (std::size_t i = 0; i < slot_count_; ++i) {
      if (kind == RowKind::kColours) {
        slots_[i].rgb.resize(row_bytes);
      } else {
        slots_[i].exponents.resize(size.width);
      }
    }
    job_.stop = &stopping_;
    copies_row_above_.resize(size.height);
    for (std::uint32_t y = 1; y < size.height; ++y) {
      bool same = true;
      for (std::uint32_t j = 0; j < n_ && same; ++j) {
        same = std::bit_cast<std::uint32_t>(row_rate_at(steps_, y * n_ + j)) ==
               std::bit_cast<std::uint32_t>(row_rate_at(steps_, (y - 1) * n_ + j));
      }
      copies_row_above_[y] = same;
    }
    work_.emplace(size.height, std::uint64_t{size.width} * n_ * n_, std::uint64_t{size.width} * n_,
                  std::uint64_t{piece_width_} * n_ * n_, samples);
  }

  bool run(unsigned threads, const SlotSink& take_row, const WorkDoneSink& work_done) {
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::max(threads, 1u); ++t) workers.emplace_back([this] { work(); });
    bool completed = true;
    Slot row_above;  // the latest row, kept when the next copies it
    for (std::uint32_t y = 0; y < size_.height; ++y) {
      const bool copy = copies_row_above_[y];
      Slot& slot = copy ? row_above : slots_[y % slot_count_];
      if (!copy) {
        std::unique_lock<std::mutex> lock(mutex_);
        row_ready_.wait(lock, [&] { return slot.ready_row == static_cast<std::int64_t>(y); });
      }
      if (work_done) {
        if (const std::optional<double> share = work_->share_done(y + 1)) work_done(*share);
      }
      if (!take_row(slot)) {
        completed = false;
        break;
      }
      if (!copy && y + 1 < size_.height && copies_row_above_[y + 1]) {
        row_above.rgb = slot.rgb;
        row_above.exponents = slot.exponents;
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!copy) {
          slot.pieces_done = 0;
          slot.ready_row = -1;
        }
        rows_taken_ = y + 1;
      }
      room_.notify_all();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_.store(true);
    }
    room_.notify_all();
    for (auto& worker : workers) worker.join();
    return completed;
  }

 private:
  // Pieces are claimed in row order; a piece whose row has no free slot yet waits for the
  // writer, and every row before it can still be finished, so the wait always ends.
  void work() {
    const std::size_t most =
        std::max<std::size_t>(kSamplesPerPiece, work_->samples_per_sample_row());
    std::vector<float> a(most), b(most), exponents(most);
    std::vector<PixelColour> colours;
    fast::GridScratch scratch;
    const std::uint64_t piece_count = std::uint64_t{pieces_per_row_} * size_.height;
    for (;;) {
      const std::uint64_t claim = next_piece_.fetch_add(1);
      if (claim < work_->sample_rows()) {
        if (!measure_sample_row(claim, a.data(), b.data(), exponents.data())) return;
        continue;
      }
      const std::uint64_t piece = claim - work_->sample_rows();
      if (piece >= piece_count || stopping_.load()) return;
      const auto y = static_cast<std::uint32_t>(piece / pieces_per_row_);
      const auto first = static_cast<std::uint32_t>(piece % pieces_per_row_) * piece_width_;
      if (copies_row_above_[y]) {
        // Nothing to compute: the writer hands over the row above again.
        work_->piece_done(y, 0,
                          std::uint64_t{std::min(piece_width_, size_.width - first)} * n_ * n_);
        continue;
      }
      {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return y < rows_taken_ + slot_count_ || stopping_.load(); });
      }
      if (stopping_.load()) return;
      Slot& slot = slots_[y % slot_count_];
      const std::uint32_t count = std::min(piece_width_, size_.width - first);
      const std::uint64_t work_before = fast::work_done_on_this_thread();
      if (!compute(y, first, count, a.data(), b.data(), exponents.data(), colours, scratch, slot)) {
        return;
      }
      work_->piece_done(y, fast::work_done_on_this_thread() - work_before,
                        std::uint64_t{count} * n_ * n_);
      bool row_done = false;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (++slot.pieces_done == pieces_per_row_) {
          slot.ready_row = y;
          row_done = true;
        }
      }
      if (row_done) row_ready_.notify_one();
    }
  }

  // A sample row's samples (render_work.h) in the first sub-row of its row; false when stopped.
  bool measure_sample_row(std::uint64_t sample, float* a, float* b, float* exponents) {
    const std::uint64_t count = work_->samples_per_sample_row();
    for (std::uint64_t i = 0; i < count; ++i) {
      a[i] = column_rate_at(steps_, work_->sample_column(i));
      b[i] = row_rate_at(steps_, work_->sample_row(sample) * n_);
    }
    const std::uint64_t before = fast::work_done_on_this_thread();
    if (!fast::fast_exponents(job_, a, b, count, exponents)) return false;
    work_->sample_measured(sample, fast::work_done_on_this_thread() - before);
    return true;
  }

  // The samples of the pixels first .. first + count - 1 of row y, sub-row by sub-row, and
  // then their mean colours, or their exponents as they are, into the row's slot.
  bool compute(std::uint32_t y, std::uint32_t first, std::uint32_t count, float* a, float* b,
               float* exponents, std::vector<PixelColour>& colours, fast::GridScratch& scratch,
               Slot& slot) const {
    const std::uint32_t samples_per_sub_row = count * n_;
    for (std::uint32_t s = 0; s < samples_per_sub_row; ++s) {
      a[s] = column_rate_at(steps_, first * n_ + s);
    }
    for (std::uint32_t j = 0; j < n_; ++j) b[j] = row_rate_at(steps_, y * n_ + j);
    if (!fast::grid_exponents(job_, std::span<const float>(a, samples_per_sub_row),
                              std::span<const float>(b, n_), exponents, scratch)) {
      return false;
    }
    if (kind_ == RowKind::kExponents) {
      std::memcpy(slot.exponents.data() + first, exponents, sizeof(float) * count);
      return true;
    }
    mean_colours(exponents, samples_per_sub_row, count, n_, colouring_, colours,
                 slot.rgb.data() + 3 * std::size_t{first});
    return true;
  }

  const PictureSize size_;
  const std::uint32_t n_;
  const RowKind kind_;
  const ExponentColouring colouring_;  // kColours
  fast::FastJob job_;                  // its stop is stopping_
  const ScanSteps steps_;
  std::uint32_t piece_width_ = 1;
  std::uint32_t pieces_per_row_ = 1;
  std::size_t slot_count_ = 2;
  std::unique_ptr<Slot[]> slots_;
  std::optional<RenderWork> work_;  // made once the pieces' size is known
  // Rows whose samples' rates are those of the row above, bit for bit: they are not computed
  // but handed over as the row above again.
  std::vector<bool> copies_row_above_;

  std::atomic<std::uint64_t> next_piece_{0};  // the sample rows first, then the pieces
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable row_ready_;
  std::condition_variable room_;
  std::uint64_t rows_taken_ = 0;  // under mutex_
};

// Nobody to tell the share of work done: no sample rows to tell it early.
RenderWork::SampleRows sample_rows_for(const WorkDoneSink& work_done) {
  return work_done ? RenderWork::SampleRows::kSpread : RenderWork::SampleRows::kNone;
}

}  // namespace

bool render_fresh(const FractalParams& params, PictureSize size, unsigned supersample,
                  unsigned threads, const RowSink& take_row, std::size_t row_store_bytes,
                  const WorkDoneSink& work_done, const ExponentColouring& colouring) {
  const auto table = std::make_unique<LogTable>();
  build_log_table(*table);
  FreshRenderer renderer(params, size, supersample, RowKind::kColours,
                         fast::make_fast_job(exponent_settings_for(params), *table),
                         row_store_bytes, sample_rows_for(work_done), colouring);
  return renderer.run(
      threads, [&](const FreshRenderer::Slot& slot) { return take_row(slot.rgb.data()); },
      work_done);
}

bool render_fresh_exponents(const FractalParams& params, PictureSize size, unsigned threads,
                            const ExponentRowSink& take_row, std::size_t row_store_bytes,
                            const WorkDoneSink& work_done) {
  const auto table = std::make_unique<LogTable>();
  build_log_table(*table);
  FreshRenderer renderer(params, size, 1, RowKind::kExponents,
                         fast::make_fast_job(exponent_settings_for(params), *table),
                         row_store_bytes, sample_rows_for(work_done));
  return renderer.run(
      threads, [&](const FreshRenderer::Slot& slot) { return take_row(slot.exponents.data()); },
      work_done);
}
