// The body of POST /api/views: the job whose view is saved, and the view's bounds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "serve/request_refusal.h"
#include "serve/view_bounds.h"

namespace serve {

inline constexpr std::size_t kMaxViewBodyBytes = 16 * 1024;

struct ViewRequest {
  std::string job;  // a name acceptable_job_name takes
  ViewBounds view;
};

using ParsedViewBody = std::variant<ViewRequest, BadRequest, NotFound, PayloadTooLarge>;

// {"job": NAME, "amin": TEXT, "amax": TEXT, "bmin": TEXT, "bmax": TEXT}, other keys ignored:
// PayloadTooLarge over kMaxViewBodyBytes, NotFound for a job name never served, BadRequest for
// anything malformed or missing and for bounds the dialogue would not take.
ParsedViewBody parse_view_body(std::string_view body);

}  // namespace serve
