// A raised stop ends the fast engine's work within a run of orbit steps, whatever the job: the
// kernels and fast_exponents on jobs that would take hours, and the row computer, which hands
// over nothing a stop cut short and, when its caller will not wait, gives it the pixel at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/orbit_kernel.h"
#include "engine/fast/row_computer.h"
#include "engine/scan_geometry.h"
#include "engine_fixture.h"
#include "picture_fixture.h"
#include "support/prepared_engine.h"

namespace {

using namespace std::chrono_literals;
using engine_test::bits_of;
using engine_test::filled_log_table;
using engine_test::use_settings;

constexpr const char* kLongestSequence = "ABBABAABBAABABBABAAB";  // 20 letters, a job's most
const engine_test::PictureJob kSampleRectangle{"sample", 2.5L, 3.4L, 3.4L, 4.0L, "AB", 0.5f, 1};

// 2^31 passes of 20 letters: a call that followed any orbit to its end would not come back for
// hours, and the test would time out.
fast::FastJob endless_job(const std::atomic<bool>* stop) {
  use_settings(kLongestSequence, 0.5f, 1);
  fast::FastJob job = fast::make_fast_job(current_exponent_settings(), filled_log_table());
  job.iterations = 1u << 31;
  job.stop = stop;
  return job;
}

// Chaotic points that every kernel takes, none left to the literal engine. In single precision
// their orbits come round too, after some thousand steps, and are finished on their cycles: so
// many of them that they still take the call far past the stop.
constexpr std::size_t kPoints = 65536;
struct Points {
  std::vector<float> a = std::vector<float>(kPoints);
  std::vector<float> b = std::vector<float>(kPoints);
  std::vector<float> exponents = std::vector<float>(kPoints);
  std::vector<std::uint8_t> needs_literal = std::vector<std::uint8_t>(kPoints);
  Points() {
    for (std::size_t i = 0; i < kPoints; ++i) {
      a[i] = 3.6f + 0.004f * static_cast<float>(i % 64) + 0x1p-18f * static_cast<float>(i / 64);
      b[i] = 3.9f - 0.003f * static_cast<float>(i % 64);
    }
  }
};

class KernelStop : public testing::TestWithParam<fast::KernelTarget> {
 protected:
  void SetUp() override { fast::select_kernel_target(GetParam().id); }
  void TearDown() override { fast::select_kernel_target(fast::kBestKernel); }
};

TEST_P(KernelStop, AStopRaisedBeforeOrDuringACallEndsIt) {
  struct Call {
    const char* name;
    std::function<bool(const fast::FastJob&, Points&)> run;  // false: the call says it stopped
  };
  const Call calls[] = {
      {"kernel",
       [](const fast::FastJob& job, Points& p) {
         fast::run_orbit_kernel(job, p.a.data(), p.b.data(), kPoints, p.exponents.data(),
                                p.needs_literal.data());
         return false;
       }},
      {"fast_exponents",
       [](const fast::FastJob& job, Points& p) {
         return fast::fast_exponents(job, p.a.data(), p.b.data(), kPoints, p.exponents.data());
       }},
  };
  for (const Call& call : calls) {
    for (const bool before : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << call.name << (before ? ", raised before" : ", raised during"));
      std::atomic<bool> stop{before};
      const fast::FastJob job = endless_job(&stop);
      Points points;
      // Raised once the call is well into its orbits; when it has not started yet, it starts
      // stopped, which it must also survive.
      std::thread raiser([&] {
        std::this_thread::sleep_for(20ms);
        stop.store(true);
      });
      EXPECT_FALSE(call.run(job, points));
      raiser.join();
      if (call.name == std::string("kernel")) {
        EXPECT_EQ(fast::last_kernel_target_run(), GetParam().id);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllKernels, KernelStop, testing::ValuesIn(fast::runnable_kernel_targets()),
                         [](const testing::TestParamInfo<fast::KernelTarget>& test_info) {
                           return test_info.param.name;
                         });

TEST(RowComputerStop, StopsWorkersInTheMiddleOfTheirPiecesAndHandsNothingOver) {
  const fast::FastJob job = endless_job(nullptr);  // the row computer gives it its own stop
  const ScanSteps steps = scan_steps(engine_test::params_of(kSampleRectangle));
  fast::RowComputer rows(3);
  for (const std::uint16_t first_row : {std::uint16_t{0}, std::uint16_t{200}}) {
    SCOPED_TRACE(first_row);
    rows.start(job, steps, 17, first_row);
    std::this_thread::sleep_for(20ms);  // the workers are inside their first pieces
    rows.stop();
    EXPECT_EQ(rows.rows_handed_over(), 0);
    // Nor is any of their work counted.
    std::vector<RowWork> work;
    rows.work_so_far(work);
    EXPECT_TRUE(std::all_of(work.begin(), work.end(), [](const RowWork& row) {
      return row.measured == 0 && row.units == 0;
    }));
  }
}

// The caller's answers when asked whether it wants its pixel at once: yes three times, then no.
int looks_at_caller = 0;
bool first_three_looks_want_the_pixel() { return ++looks_at_caller <= 3; }

TEST(RowComputerStop, APixelWantedAtOnceIsComputedAloneAndTheWorkersGoOnAfterIt) {
  // 8000 passes of 20 letters: a row takes one worker tens of milliseconds, far longer than the
  // wait before the caller is asked.
  use_settings(kLongestSequence, 0.5f, 8000);
  const ExponentSettings settings = current_exponent_settings();
  const LogTable& table = filled_log_table();
  const fast::FastJob job = fast::make_fast_job(settings, table);
  use_settings("A", 0.9f, 1);  // the row computer must read its job alone
  const ScanSteps steps = scan_steps(engine_test::params_of(kSampleRectangle));
  fast::RowComputer rows(1);
  looks_at_caller = 0;
  rows.set_wait_ender(&first_three_looks_want_the_pixel);
  const std::uint16_t y = 4;
  rows.start(job, steps, 0, y);
  for (std::uint16_t x = 0; x < 6; ++x) {
    SCOPED_TRACE(testing::Message() << "pixel (" << x << ", " << y << ")");
    const float expected =
        literal_exponent(settings, table, column_rate(steps, x), row_rate(steps, y));
    ASSERT_EQ(bits_of(rows.exponent(x, y)), bits_of(expected));
    // The first three pixels come before any row is done; the fourth with the row.
    if (x < 3) {
      EXPECT_EQ(rows.rows_handed_over(), 0);
      EXPECT_EQ(looks_at_caller, x + 1);
    } else {
      EXPECT_GE(rows.rows_handed_over(), 1);
    }
  }
}

}  // namespace
