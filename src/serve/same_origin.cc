/*
 * Lists the names a browser may use for this server's own page, then compares the request's Origin
 * and Host with that list as plain text. same_origin builds the list afresh for each request that
 * has at least one of the two headers, and when both are given both must pass. Nothing is kept
 * between calls.
 */
#include "serve/same_origin.h"

#include <string>
#include <vector>

namespace serve {
namespace {

constexpr std::string_view kScheme = "http://";
constexpr unsigned kDefaultPort = 80;

std::vector<std::string> page_authorities(std::string_view bound_host, unsigned port) {
  std::vector<std::string> hosts;
  const bool ipv6 = bound_host.find(':') != std::string_view::npos;
  hosts.push_back(ipv6 ? "[" + std::string(bound_host) + "]" : std::string(bound_host));
  if (bound_host == "127.0.0.1" || bound_host == "::1") hosts.emplace_back("localhost");
  std::vector<std::string> authorities;
  for (const std::string& host : hosts) {
    authorities.push_back(host + ":" + std::to_string(port));
    if (port == kDefaultPort) authorities.push_back(host);
  }
  return authorities;
}

bool is_one_of(std::string_view authority, const std::vector<std::string>& authorities) {
  for (const std::string& known : authorities) {
    if (authority == known) return true;
  }
  return false;
}

}  // namespace

bool same_origin(std::optional<std::string_view> origin, std::optional<std::string_view> host,
                 std::string_view bound_host, unsigned port) {
  if (!origin && !host) return false;
  const std::vector<std::string> authorities = page_authorities(bound_host, port);
  if (origin &&
      (!origin->starts_with(kScheme) || !is_one_of(origin->substr(kScheme.size()), authorities))) {
    return false;
  }
  return !host || is_one_of(*host, authorities);
}

}  // namespace serve
