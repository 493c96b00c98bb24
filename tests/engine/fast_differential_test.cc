// The fast engine against the literal one, bit for bit, on random points in and far beyond
// the domain, for every kernel this machine can run.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/fast_exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/orbit_kernel.h"
#include "engine_fixture.h"
#include "support/prepared_engine.h"

namespace {

using engine_test::filled_log_table;
using engine_test::use_settings;

// Runs body(i) for i < count on a few threads.
template <class Body>
void parallel_for(std::size_t count, const Body& body) {
  // Each thread strides through the indexes: with four, thread 1 takes 1, 5, 9 and so on, so each
  // index runs exactly once. Bodies run concurrently and in no fixed order, so each may write only
  // what belongs to its own index.
  const unsigned threads = 4;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (std::size_t i = t; i < count; i += threads) body(i);
    });
  }
  // The threads hold references to body and count, so they must end before this returns. Callers
  // also change the engine settings between calls, which is only sound once no body is running.
  for (auto& thread : pool) thread.join();
}

// One setting of the engine with its points: a[i], b[i] and literal[i] belong together, and
// literal holds only under this sequenz, x0 and iterations.
struct Job {
  std::string sequenz;
  float x0;
  std::uint16_t iterations;
  std::vector<float> a, b, literal;
};

// The values the orbit is most sensitive to, with their single neighbours.
std::vector<float> special_values() {
  std::vector<float> values;
  for (const float v : {0.0f, 0.5f, 1.0f, 4.0f, 2.0f, 3.0f}) {
    values.push_back(v);
    // Around 0 the neighbours are the smallest subnormals of either sign; around 4 they fall just
    // inside and just outside the domain.
    values.push_back(std::nextafter(v, 8.0f));
    values.push_back(std::nextafter(v, -8.0f));
  }
  return values;
}

// The draws all come from one seeded engine, so adding or reordering a draw changes every job
// after it.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  // Mostly the domain, some of the way past it, now and then something far out (points the
  // literal engine takes over, which is what makes the run long).
  float rate() {
    // Out of 100: 70 in the domain, 18 special values, 8 from the wider range, 4 far out.
    const unsigned kind = pick(100);
    if (kind < 70) return uniform(0.0f, 4.0f);
    if (kind < 88) return special();
    if (kind < 96) return uniform(-1.0f, 5.0f);
    return far_value();
  }

  float start() {
    const unsigned kind = pick(100);
    if (kind < 70) return uniform(0.0f, 1.0f);
    if (kind < 85) return special();
    if (kind < 97) return uniform(-0.5f, 1.5f);
    return far_value();
  }

  std::string sequence() {
    const unsigned length = 1 + pick(20);
    std::string text;
    for (unsigned i = 0; i < length; ++i) text += "ABab"[pick(4)];
    return text;
  }

  // Short runs mostly, so the literal engine finishes a million points in seconds.
  std::uint16_t iterations() {
    return static_cast<std::uint16_t>(pick(4) == 0 ? 1 + pick(50) : 1 + pick(8));
  }

  // Uniform over 0 to n - 1; n must be at least 1, as 0 would wrap the upper bound.
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }

 private:
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  float special() {
    static const std::vector<float> values = special_values();
    return values[pick(static_cast<unsigned>(values.size()))];
  }
  float far_value() {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float values[] = {kInf,    -kInf,   std::numeric_limits<float>::quiet_NaN(),
                            1e-40f,  -1e-30f, 1e-7f,
                            3e38f,   -2e20f,  1e-12f,
                            0x1p-20f};
    return values[pick(sizeof values / sizeof values[0])];
  }

  std::mt19937_64 rng_;
};

// About a million points spread over many small jobs, with their literal exponents.
const std::vector<Job>& reference_jobs() {
  // Built on first use and then shared by the tests of all kernels, so the slow literal results
  // are computed once.
  static const std::vector<Job> jobs = [] {
    Generator gen(0x5eed1);
    std::vector<Job> made;
    // 500 * 2048 = 1,024,000 points, just above the million the test demands at its end.
    const std::size_t kJobs = 500, kPointsPerJob = 2048;
    for (std::size_t j = 0; j < kJobs; ++j) {
      Job job;
      job.sequenz = gen.sequence();
      job.x0 = gen.start();
      job.iterations = gen.iterations();
      for (std::size_t i = 0; i < kPointsPerJob; ++i) {
        job.a.push_back(gen.rate());
        // About one point in eight gets b exactly equal to a, which independent draws would seldom
        // give.
        job.b.push_back(gen.pick(8) == 0 ? job.a.back() : gen.rate());
      }
      // lyapunov_exponent is passed only the rates and takes the rest from the current settings,
      // so jobs go one after another and only the points within a job are shared among threads.
      use_settings(job.sequenz, job.x0, job.iterations);
      // Sized before the threads start, so each writes its own element and nothing reallocates.
      job.literal.resize(kPointsPerJob);
      parallel_for(kPointsPerJob,
                   [&](std::size_t i) { job.literal[i] = lyapunov_exponent(job.a[i], job.b[i]); });
      made.push_back(std::move(job));
    }
    return made;
  }();
  return jobs;
}

std::string describe(const Job& job, std::size_t i, float fast_value) {
  char text[256];
  std::snprintf(text, sizeof text,
                "sequenz %s x0 %a iterations %u a %a b %a: literal %a (%08x) fast %a (%08x)",
                job.sequenz.c_str(), job.x0, job.iterations, job.a[i], job.b[i], job.literal[i],
                std::bit_cast<std::uint32_t>(job.literal[i]), fast_value,
                std::bit_cast<std::uint32_t>(fast_value));
  return text;
}

class FastDifferential : public testing::TestWithParam<fast::KernelTarget> {
 protected:
  // The kernel selection outlives a test, so it is put back for whatever runs next.
  void TearDown() override { fast::select_kernel_target(fast::kBestKernel); }
};

TEST_P(FastDifferential, EveryPointEqualsTheLiteralEngineBitForBit) {
  const fast::KernelTarget target = GetParam();
  const std::vector<Job>& jobs = reference_jobs();
  fast::select_kernel_target(target.id);

  std::size_t points = 0, mismatches = 0;
  for (const Job& job : jobs) {
    // Building the reference jobs left the last job's settings in force; make_fast_job below is
    // given the current ones.
    use_settings(job.sequenz, job.x0, job.iterations);
    const fast::FastJob fast_job =
        fast::make_fast_job(current_exponent_settings(), filled_log_table());
    std::vector<float> out(job.a.size());
    constexpr std::size_t kSlice = 256;
    // Rounds up, so a partial last slice is still run: 2048 points give (2048 + 255) / 256 = 8
    // slices.
    parallel_for((job.a.size() + kSlice - 1) / kSlice, [&](std::size_t s) {
      const std::size_t start = s * kSlice;
      const std::size_t count = std::min(kSlice, job.a.size() - start);
      fast::fast_exponents(fast_job, &job.a[start], &job.b[start], count, &out[start]);
    });
    // Without this, a fallback to another kernel would pass under this one's name.
    EXPECT_EQ(fast::last_kernel_target_run(), target.id) << target.name << " never ran";
    for (std::size_t i = 0; i < out.size(); ++i, ++points) {
      // Comparing bytes tells -0 from +0 and lets a NaN match one with the same bits, where ==
      // would do neither. The count rises only on a difference, and past ten the points are
      // counted but no longer described.
      if (std::memcmp(&out[i], &job.literal[i], sizeof(float)) != 0 && ++mismatches <= 10) {
        ADD_FAILURE() << target.name << ": " << describe(job, i, out[i]);
      }
    }
  }
  EXPECT_EQ(mismatches, 0u) << "of " << points << " points";
  // Keeps the test from passing on an empty or much reduced set of jobs.
  EXPECT_GE(points, 1'000'000u);
}

INSTANTIATE_TEST_SUITE_P(AllKernels, FastDifferential,
                         testing::ValuesIn(fast::runnable_kernel_targets()),
                         [](const testing::TestParamInfo<fast::KernelTarget>& test_info) {
                           return test_info.param.name;
                         });

}  // namespace
