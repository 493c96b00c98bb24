// Whether a request that changes files comes from the server's own page: a page of another
// site, or one reached through a name rebound to this address, must not save views.
#pragma once

#include <optional>
#include <string_view>

namespace serve {

// The authorities (HOST:PORT) the server's page is loaded from: the bound address (in brackets
// when it is IPv6) and, bound to a loopback address, localhost; with port 80 each also without
// its port, as browsers write it. The Origin header, when given, must be exactly http:// and
// one of them; the Host header, when given, exactly one of them (a Host of evil.example:8080 is
// a name rebound to this address); at least one of the two must be given.
bool same_origin(std::optional<std::string_view> origin, std::optional<std::string_view> host,
                 std::string_view bound_host, unsigned port);

}  // namespace serve
