/*
 * Answers HTTP requests through cpp-httplib. A pre-routing handler takes each request first, has
 * route_request read its raw target, and turns the Reply that fits the route into the library's
 * response. A posted view is the exception: it is passed on, so that the library reads its body
 * before save_view runs. The pool's threads share one atomic count, which the pre-routing handler
 * raises on entry and lowers on every way out. bind() has to succeed before run(), which blocks
 * its thread until stop() is called from another.
 */
#include "serve/http_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/os/peer_connection.h"
#include "serve/embedded_files.h"
#include "serve/request_target.h"
#include "serve/same_origin.h"
#include "serve/serve_handlers.h"
#include "serve/view_body.h"

namespace {

// A request line or header block longer than this is refused by the library (414/431), a body
// longer by the handler (413).
constexpr std::size_t kLargestBody = serve::kMaxViewBodyBytes;
// Slow clients do not hold a thread for long.
constexpr int kReadTimeoutSeconds = 10;
constexpr int kWriteTimeoutSeconds = 30;

// Endings are matched with their case; a name with another ending goes out as plain bytes, which a
// browser saves rather than shows.
const char* type_of(std::string_view name) {
  if (name.ends_with(".js")) return "application/javascript; charset=utf-8";
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  if (name.ends_with(".html")) return "text/html; charset=utf-8";
  return "application/octet-stream";
}

Reply embedded_reply(std::string_view name) {
  for (const EmbeddedFile& file : embedded_files()) {
    if (file.name != name) continue;
    Reply reply;
    reply.type = type_of(name);
    reply.body = std::string(file.bytes);
    // A browser may keep its copy but has to ask again before using it, so a changed page or
    // script is not hidden by an old one.
    reply.headers.push_back({"Cache-Control", "no-cache"});
    return reply;
  }
  return Reply::text(404, "not found");
}

// The values are filled in by position, so this order has to stay that of ViewRectangle's members.
ViewRectangle rectangle_of(const serve::ViewBounds& bounds) {
  return {bounds.amin.value, bounds.amax.value, bounds.bmin.value, bounds.bmax.value};
}

// Keeps a header that is absent apart from one that is empty; get_header_value alone gives an
// empty string for both.
std::optional<std::string> header(const httplib::Request& request, const char* name) {
  if (!request.has_header(name)) return std::nullopt;
  return request.get_header_value(name);
}

// The answer to a request, from its route.
Reply answer(ServeContext& context, const httplib::Request& request) {
  // The target is taken as it was sent, escapes and query included, since route_request does its
  // own splitting and decoding.
  const serve::Route route = serve::route_request(request.method, request.target);
  if (std::holds_alternative<serve::NotFound>(route)) return Reply::text(404, "not found");
  if (const auto* bad = std::get_if<serve::BadRequest>(&route))
    return Reply::text(400, bad->reason);
  if (const auto* method = std::get_if<serve::MethodNotAllowed>(&route)) {
    Reply reply = Reply::text(405, "method not allowed");
    reply.headers.push_back({"Allow", std::string(method->allow)});
    return reply;
  }
  if (std::holds_alternative<serve::Page>(route)) return embedded_reply("index.html");
  if (const auto* asset = std::get_if<serve::Asset>(&route)) return embedded_reply(asset->name);
  if (std::holds_alternative<serve::Jobs>(route)) return jobs_reply(context);
  if (const auto* thumbnail = std::get_if<serve::Thumbnail>(&route)) {
    return thumbnail_reply(context, thumbnail->job);
  }
  if (const auto* tile = std::get_if<serve::Tile>(&route)) {
    // Copied, so that the callback below holds no reference to the request. Address and both ports
    // together tell this connection from others of the same client.
    const std::string remote = request.remote_addr;
    const int remote_port = request.remote_port, local_port = request.local_port;
    return tile_reply(context, tile->job, TileAddress{tile->level, tile->column, tile->row},
                      tile->colour, tile->version, header(request, "If-None-Match"),
                      [remote, remote_port, local_port] {
                        return !platform::peer_has_gone(remote, remote_port, local_port);
                      });
  }
  if (const auto* download = std::get_if<serve::Download>(&route)) {
    return download_reply(context, download->job, rectangle_of(download->view), download->size,
                          download->colour);
  }
  // A SaveView would end here, but the pre-routing handler passes that route on before it calls
  // answer().
  return Reply::text(404, "not found");
}

// POST /api/views: only from the server's own page. Its body is read by then (the routing
// before it sees no body yet).
Reply save_view(ServeContext& context, const httplib::Request& request) {
  // A page of another site, open in the same browser, could post here too. The Origin header tells
  // the two apart, so it is checked before the body is looked at.
  if (!serve::same_origin(header(request, "Origin"), header(request, "Host"),
                          context.settings().bind, context.settings().port)) {
    return Reply::text(403, "a view is saved only from this server's own page");
  }
  const serve::ParsedViewBody body = serve::parse_view_body(request.body);
  if (std::holds_alternative<serve::PayloadTooLarge>(body)) {
    return Reply::text(413, "the body is too large");
  }
  if (std::holds_alternative<serve::NotFound>(body)) return Reply::text(404, "not found");
  if (const auto* bad = std::get_if<serve::BadRequest>(&body)) return Reply::text(400, bad->reason);
  // The refusals have returned by now; std::get would throw if one of them were still held.
  const auto& view = std::get<serve::ViewRequest>(body);
  return save_view_reply(context, view.job, rectangle_of(view.view));
}

void send(const Reply& reply, httplib::Response& response) {
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  if (reply.stream) {
    // The library calls the provider after send() has returned and the Reply is gone, so the
    // producer is copied into it.
    auto stream = reply.stream;
    response.set_chunked_content_provider(reply.type, [stream](std::size_t,
                                                               httplib::DataSink& sink) {
      const bool whole =
          stream([&sink](const char* data, std::size_t size) { return sink.write(data, size); });
      // done() writes the closing chunk. Without it, false makes the library break off the
      // connection, so a client can tell a body cut short from a whole one.
      if (whole) sink.done();
      return whole;
    });
    return;
  }
  // A 304 has no body; the headers set above still go out with it.
  if (reply.status == 304) return;
  response.set_content(reply.body, reply.type);
}

}  // namespace

// Keeps the library's types out of the header, which only declares this struct.
struct HttpServer::Library {
  httplib::Server server;
  std::atomic<unsigned> in_flight{0};
};

HttpServer::HttpServer(ServeContext& context)
    : context_(context), library_(std::make_unique<Library>()) {
  httplib::Server& server = library_->server;
  const unsigned limit = context.settings().max_requests;
  // A thread for every request allowed at once and a few more, which answer 503 at once.
  const std::size_t threads = limit + 8;
  // The library calls this when it starts to listen, and owns and deletes the pool it gets. A
  // limit of 16 makes 24 threads.
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_read_timeout(kReadTimeoutSeconds);
  server.set_write_timeout(kWriteTimeoutSeconds);
  // One byte more than the handler's own limit, so that a body just over it still reaches
  // parse_view_body.
  server.set_payload_max_length(kLargestBody + 1);
  server.set_keep_alive_max_count(1000);
  server.set_pre_routing_handler(
      [this, limit](const httplib::Request& request, httplib::Response& response) {
        std::atomic<unsigned>& in_flight = library_->in_flight;
        // fetch_add returns the count before this request: with a limit of 4, the fifth at once
        // reads 4 and is refused. It has counted itself by then, so it takes itself off again.
        if (in_flight.fetch_add(1) >= limit) {
          in_flight.fetch_sub(1);
          response.status = 503;
          response.set_header("Retry-After", "1");
          response.set_content("busy: try again in a second\n", "text/plain; charset=utf-8");
          return httplib::Server::HandlerResponse::Handled;
        }
        // A saved view is answered once its body is read, by the handler of its route.
        if (std::holds_alternative<serve::SaveView>(
                serve::route_request(request.method, request.target))) {
          // The request leaves the count here, as the Post handler that answers it does not touch
          // the count.
          in_flight.fetch_sub(1);
          return httplib::Server::HandlerResponse::Unhandled;
        }
        Reply reply;
        try {
          reply = answer(context_, request);
        } catch (const std::exception& error) {
          // Caught here so that the count is still lowered below; an exception that got past would
          // use up one place for good.
          reply = Reply::text(500, "the server failed");
        }
        send(reply, response);
        in_flight.fetch_sub(1);
        return httplib::Server::HandlerResponse::Handled;
      });
  take_saved_views();
}

// Defined here, where Library is a complete type, as unique_ptr needs that to delete it.
HttpServer::~HttpServer() = default;

void HttpServer::take_saved_views() {
  // This path has to be the one route_request reads as SaveView; otherwise the request would never
  // get here.
  library_->server.Post("/api/views",
                        [this](const httplib::Request& request, httplib::Response& response) {
                          send(save_view(context_, request), response);
                        });
}

std::optional<std::string> HttpServer::bind() {
  // Cleared so that an error left by an earlier call is not reported as the reason; if it is still
  // 0 after a failure, the general message is given.
  errno = 0;
  httplib::Server& server = library_->server;
  const std::string& address = context_.settings().bind;
  if (context_.settings().port == 0) {
    // Any free port, told on standard error: what tests and scripts that run several use.
    const int port = server.bind_to_any_port(address.c_str());
    if (port > 0) {
      // The context learns the port the system chose: main prints it and save_view compares
      // request headers with it.
      context_.set_port(static_cast<unsigned>(port));
      return std::nullopt;
    }
  } else if (server.bind_to_port(address.c_str(), static_cast<int>(context_.settings().port))) {
    return std::nullopt;
  }
  return errno != 0 ? std::string(std::strerror(errno)) : std::string("cannot listen there");
}

void HttpServer::run() { library_->server.listen_after_bind(); }

void HttpServer::wait_until_listening() const {
  while (!library_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpServer::stop() { library_->server.stop(); }
