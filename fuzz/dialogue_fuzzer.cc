// The parameter dialogue fed any typed bytes: it must come to its end with a record the engine
// can use, and that record must survive the parameter file unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "fuzz_console.h"
#include "job/param_entry.h"
#include "record_round_trip.h"
#include "support/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing_support::MemoryFileSystem files;
  fuzzing::FuzzConsole console(data, size);

  FractalParams params;
  params.cur_x = 17;
  params.cur_y = 23;
  enter_params(params);

  FUZZ_CHECK(params.cur_x == 0 && params.cur_y == 0);
  FUZZ_CHECK(!params.sequenz.empty() && params.sequenz.size() <= kMaxSequenzChars);
  // Only the letters that choose a and b: a blank or another byte is asked again, not kept.
  FUZZ_CHECK(params.sequenz.find_first_not_of("AaBb") == std::string::npos);
  FUZZ_CHECK(params.iterations != 0);
  FUZZ_CHECK(console.clears() >= 1);
  // Once the typed bytes are used up, a single pass of valid answers ends the dialogue.
  FUZZ_CHECK(console.lines_after_input() <= 7);
  fuzzing::check_round_trip(params);
  return 0;
}
