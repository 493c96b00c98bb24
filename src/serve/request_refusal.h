// The answers a request gets when it cannot be served as asked.
#pragma once

#include <string>
#include <string_view>

namespace serve {

struct NotFound {};  // 404: no such route, or a job name the server never serves

struct BadRequest {  // 400: malformed escapes, numbers, options or body
  std::string reason;
};

struct MethodNotAllowed {  // 405
  std::string_view allow;  // the Allow header's value
};

struct PayloadTooLarge {};  // 413: a body over its limit

}  // namespace serve
