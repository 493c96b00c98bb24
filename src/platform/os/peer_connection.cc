/*
 * Tells whether a client's connection is still open by searching the process's own descriptors for
 * the socket with the given ends. Each numeric entry of /proc/self/fd goes through joins, which
 * reads both socket names with name_of; the first match is peeked at and decides the answer.
 * Nothing is kept between calls.
 */
#include "platform/os/peer_connection.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {
namespace {

// The address and port of a socket name, for IPv4 and IPv6.
bool name_of(const sockaddr_storage& name, std::string& address, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (name.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(name);
    if (inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text) == nullptr) return false;
    port = ntohs(v4.sin_port);
  } else if (name.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(name);
    if (inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text) == nullptr) return false;
    port = ntohs(v6.sin6_port);
  } else {
    return false;
  }
  address = text;
  return true;
}

bool joins(int fd, const std::string& remote_address, int remote_port, int local_port) {
  sockaddr_storage peer{}, local{};
  socklen_t peer_size = sizeof peer, local_size = sizeof local;
  // Descriptors that are not connected sockets, such as plain files, fail here and are passed
  // over.
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) return false;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) return false;
  std::string peer_address, local_address;
  int peer_port = 0, own_port = 0;
  // Addresses are compared as text, so remote_address must be spelled as inet_ntop writes it, IPv6
  // in its shortened form.
  return name_of(peer, peer_address, peer_port) && name_of(local, local_address, own_port) &&
         peer_address == remote_address && peer_port == remote_port && own_port == local_port;
}

}  // namespace

bool peer_has_gone(const std::string& remote_address, int remote_port, int local_port) {
  std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir("/proc/self/fd"), ::closedir);
  if (!fds) return false;  // nothing to tell by: the work goes on
  while (const dirent* entry = ::readdir(fds.get())) {
    // Skips "." and "..", which atoi would turn into descriptor 0.
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const int fd = std::atoi(entry->d_name);
    if (!joins(fd, remote_address, remote_port, local_port)) continue;
    // A client that closed its end has sent its FIN: a peek reads the end of the stream.
    char byte;
    // The peek leaves the byte for the real reader, and MSG_DONTWAIT keeps a quiet client from
    // blocking the call.
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got > 0) return false;
    if (got == 0) return true;
    // An open connection with nothing to read gives EAGAIN; an error such as ECONNRESET means the
    // peer is gone.
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  }
  return true;
}

}  // namespace platform
