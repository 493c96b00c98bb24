/*
 * Turns a body into a view request or the first refusal met: size, then syntax, job name and
 * bounds.
 */
#include "serve/view_body.h"

#include "serve/flat_json.h"
#include "serve/job_name_check.h"

namespace serve {

ParsedViewBody parse_view_body(std::string_view body) {
  if (body.size() > kMaxViewBodyBytes) return PayloadTooLarge{};
  JsonFields fields;
  if (auto fault = read_flat_json_object(body, fields)) return BadRequest{std::move(*fault)};
  // Gives the first field of that name, or null; the pointer is into fields, so it lasts only as
  // long as they do.
  const auto find = [&](std::string_view key) -> const std::string* {
    for (const auto& [name, value] : fields) {
      if (name == key) return &value;
    }
    return nullptr;
  };
  ViewRequest request;
  const std::string* job = find("job");
  if (job == nullptr) return BadRequest{"job: missing"};
  if (!acceptable_job_name(*job)) return NotFound{};
  request.job = *job;
  if (auto fault = read_view_bounds(find, request.view)) return BadRequest{std::move(*fault)};
  return request;
}

}  // namespace serve
