// Which job names the server serves: a name that comes in a request reaches the file layer only
// through this check.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/os/files.h"

namespace serve {

// The longest job name whose parameter file's name the file layer holds whole (the name and
// ".dta" within platform::kMaxFileNameChars): a longer one would be cut onto another job's file.
inline constexpr std::size_t kMaxServedJobNameBytes = platform::kMaxFileNameChars - 4;

// Whether a job name (URL-decoded already) names one file beside the others in the served
// folder: not empty, at most kMaxServedJobNameBytes bytes, no '/', '\', "..", NUL or other
// control character (C0, DEL, C1), no leading '-' (an option to a tool) or '.' (hidden files,
// the lock files among them), and well-formed UTF-8, as the list of jobs is JSON and overlong
// forms of '.' or '/' must not reach a layer that might fold them. Every such name is one
// lyapunov takes as a job name and finds its files by, DOS-case files included.
bool acceptable_job_name(std::string_view name);

}  // namespace serve
