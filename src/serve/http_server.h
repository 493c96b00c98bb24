// lyapunov-serve's HTTP/1.1 side (cpp-httplib): every request read by route_request and
// answered by the handlers, at most a number of them at once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "serve/serve_context.h"

class HttpServer {
 public:
  explicit HttpServer(ServeContext& context);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the address and port of the settings; why not, when it cannot.
  std::optional<std::string> bind();
  // Answers requests until stop(), from any thread, ends it.
  void run();
  // Returns once run() listens, so that a stop() from then on ends it (one before is lost).
  void wait_until_listening() const;
  void stop();

 private:
  void take_saved_views();
  struct Library;
  ServeContext& context_;
  std::unique_ptr<Library> library_;
};
