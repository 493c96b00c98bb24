// What the server answers a request with, apart from the HTTP library: a status, a type, the
// body or a producer that streams it, and headers.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct Reply {
  int status = 200;
  std::string type = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, the body is streamed: the producer hands write its bytes, and stops when write
  // returns false (the client has gone). It returns whether it wrote the whole body.
  using Write = std::function<bool(const char* data, std::size_t size)>;
  std::function<bool(const Write& write)> stream;

  static Reply text(int status, std::string message) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(message) + "\n";
    return reply;
  }
};
