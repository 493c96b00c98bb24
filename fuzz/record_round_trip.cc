/*
 * Saves the record, loads it into a fresh one, then saves and loads that copy in turn. The first
 * pass shows which fields survive a write; the second shows that what was read is written the same
 * way again. Both files stay in the installed memory file system, so their bytes can be compared
 * directly.
 */
#include "record_round_trip.h"

#include <cmath>

#include "fuzz_check.h"
#include "param_file/param_file.h"
#include "support/memory_file_system.h"

namespace fuzzing {
namespace {

constexpr const char* kFirstSave = "round_trip_1.dta";
constexpr const char* kSecondSave = "round_trip_2.dta";

// A plain == would reject a NaN that came back as NaN and accept -0 for +0.
bool same_value(long double left, long double right) {
  if (std::isnan(left) || std::isnan(right)) return std::isnan(left) && std::isnan(right);
  return left == right && std::signbit(left) == std::signbit(right);
}

}  // namespace

void check_round_trip(const FractalParams& params) {
  auto& files = static_cast<testing_support::MemoryFileSystem&>(platform::file_system());
  FUZZ_CHECK(save_params(kFirstSave, params) == 0);
  FractalParams loaded;
  FUZZ_CHECK(load_params(kFirstSave, loaded) == 0);

  FUZZ_CHECK(loaded.cur_x == params.cur_x);
  FUZZ_CHECK(loaded.cur_y == params.cur_y);
  FUZZ_CHECK(loaded.sequenz == params.sequenz);
  FUZZ_CHECK(same_value(loaded.growth_rate, params.growth_rate));
  FUZZ_CHECK(loaded.iterations == params.iterations);

  // The bounds come back as written: saving them again changes no byte, and reading that
  // second file gives the same values once more.
  FUZZ_CHECK(save_params(kSecondSave, loaded) == 0);
  FUZZ_CHECK(files.contents(kFirstSave) == files.contents(kSecondSave));
  FractalParams reloaded;
  FUZZ_CHECK(load_params(kSecondSave, reloaded) == 0);
  // Compared with loaded, not params: the first save may already have rounded the bounds.
  FUZZ_CHECK(same_value(reloaded.amin, loaded.amin));
  FUZZ_CHECK(same_value(reloaded.amax, loaded.amax));
  FUZZ_CHECK(same_value(reloaded.bmin, loaded.bmin));
  FUZZ_CHECK(same_value(reloaded.bmax, loaded.bmax));
}

}  // namespace fuzzing
