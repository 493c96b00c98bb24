// The parameter file reader over any bytes: it must never crash, must fail only with a message
// naming the file, and whatever it accepts must survive a save and a second load, while that
// save cut after any of its first eight lines is refused as cut short.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "param_file/param_file.h"
#include "record_round_trip.h"
#include "support/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing_support::MemoryFileSystem files;
  files.add_file("JOB.dta", std::string(reinterpret_cast<const char*>(data), size));

  FractalParams params;
  platform::FileFailure failure;
  const std::uint16_t status = load_params("JOB.dta", params, &failure);
  FUZZ_CHECK(params.sequenz.size() <= kMaxSequenzChars);
  if (status != 0) {
    FUZZ_CHECK(failure.file == "JOB.dta" && !failure.action.empty());
    FUZZ_CHECK(failure.to_text().rfind("JOB.dta: ", 0) == 0);
    return 0;
  }
  FUZZ_CHECK(failure.to_text().empty());
  // A sequence read from a file stops at the line end and at the end of the file.
  FUZZ_CHECK(params.sequenz.find('\r') == std::string::npos);
  FUZZ_CHECK(params.sequenz.find('\x1a') == std::string::npos);
  fuzzing::check_round_trip(params);

  FUZZ_CHECK(save_params("JOB.dta", params) == 0);
  const std::string saved = files.contents("JOB.dta");
  const std::size_t lines_kept = size % 9;
  std::size_t cut = 0;
  for (std::size_t line = 0; line < lines_kept; ++line) cut = saved.find('\n', cut) + 1;
  files.add_file("JOB.dta", saved.substr(0, cut));
  FractalParams cut_params;
  FUZZ_CHECK(load_params("JOB.dta", cut_params, &failure) != 0);
  const std::string line = std::to_string(lines_kept + 1);
  FUZZ_CHECK(failure.to_text().rfind("JOB.dta: ends on line " + line + ", before ", 0) == 0);
  return 0;
}
