// The parameter file: nine CR LF lines holding a FractalParams record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/file_failure.h"
#include "platform/os/files.h"
#include "record/fractal_params.h"

// Both return 0 on success. With a nonzero status they also set failure, when one is given, to
// why, for the one line on standard error: "cannot open" and the system's reason, "line 3
// holds the malformed word \"1.5x\"", or "ends on line 3, before bmin". On success it is left
// alone.

// Nonzero when the file cannot be read, a number is malformed, or the file ends before its
// ninth value.
std::uint16_t load_params(const std::string& path, FractalParams& params,
                          platform::FileFailure* failure = nullptr);
// Nonzero when the file cannot be created, written or closed.
std::uint16_t save_params(const std::string& path, const FractalParams& params,
                          platform::FileFailure* failure = nullptr);

// save_params in two halves, for a caller with other work to do while the file's data goes to
// the disk: begin writes the file and starts its sync, end waits for the sync and closes the
// file. Their statuses and failures are those of save_params; after a nonzero status from
// begin there is nothing to end.
class ParamsFileSave {
 public:
  std::uint16_t begin(const std::string& path, const FractalParams& params,
                      platform::FileFailure* failure = nullptr);
  std::uint16_t end(platform::FileFailure* failure = nullptr);

 private:
  std::string path_;
  std::unique_ptr<platform::RawFile> file_;
};
