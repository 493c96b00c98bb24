// Whether the client at the other end of one of this process's connections has gone: a server
// drops the work of a request nobody waits for any more.
#pragma once

#include <string>

namespace platform {

// True when no open connection of this process joins the local port to that remote address and
// port, or when the one that does has been closed or reset by the client.
bool peer_has_gone(const std::string& remote_address, int remote_port, int local_port);

}  // namespace platform
