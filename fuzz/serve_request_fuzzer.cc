// lyapunov-serve's readers of a request over any bytes: the first byte picks the method, the
// rest is the raw target, the query and the body at once. Beyond "no crash": a route that
// names a job names one acceptable_job_name takes, with numbers and colours within their
// limits, and comes back the same from a target that escapes every byte of the name; an
// accepted query, JSON object or escape reads back the same from its own form; a saved view's
// name and bounds are usable; same_origin says yes only to the page's own authorities.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "export/builtin_palettes.h"
#include "fuzz_check.h"
#include "job_files/job_files.h"
#include "serve/flat_json.h"
#include "serve/job_name_check.h"
#include "serve/request_query.h"
#include "serve/request_target.h"
#include "serve/same_origin.h"
#include "serve/url_decoding.h"
#include "serve/view_body.h"

namespace {

using namespace serve;

// PUT is in neither of the allow lists that check_route knows, so it can meet both kinds of
// refusal.
constexpr std::string_view kMethods[] = {"GET", "HEAD", "POST", "PUT"};

// Each byte becomes a percent sign and two hex digits, so "a/" gives "%61%2F"; hex has room for
// these three characters and the terminator. Without the cast, a byte from 0x80 up would be
// sign-extended where char is signed and print as more than two digits.
std::string escape_every_byte(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
    escaped += hex;
  }
  return escaped;
}

void check_job_name(const std::string& name) {
  FUZZ_CHECK(acceptable_job_name(name));
  FUZZ_CHECK(!name.empty() && name.size() <= kMaxServedJobNameBytes);
  // The explicit length of 3 keeps the NUL in the set; a view made from the bare literal would end
  // before it.
  FUZZ_CHECK(name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos);
  FUZZ_CHECK(name.find("..") == std::string::npos && name[0] != '.' && name[0] != '-');
  // Compared as unsigned, so bytes from 0x80 up, as in UTF-8 names, pass even where char is
  // signed.
  for (const char c : name) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  FUZZ_CHECK(job_file_names(name).parameter_file == name + ".dta");
}

void check_colour(const ColourRequest& colour) {
  const auto& names = palette_names();
  FUZZ_CHECK(std::find(names.begin(), names.end(), colour.palette) != names.end());
  FUZZ_CHECK(!(colour.range && colour.equalise));
  if (colour.palette == "classic") FUZZ_CHECK(!colour.range && !colour.equalise);
  if (colour.range) FUZZ_CHECK(colour.range->low < colour.range->high);
}

void check_bounds(const ViewBounds& view) {
  for (const ViewBound* bound : {&view.amin, &view.amax, &view.bmin, &view.bmax}) {
    FUZZ_CHECK(std::isfinite(bound->value));
    // A bound carries both its text and its value, and reading the text again must give exactly
    // that value.
    FUZZ_CHECK(read_typed_bound(bound->text) == bound->value);
  }
}

// Looks at which alternative the router returned and checks the fields it carries. For thumbnails
// and tiles it also builds a new target from those fields and routes it again. There std::get
// throws if the second answer is of another kind, and nothing here catches it, so that stops the
// run too.
void check_route(std::string_view method, std::string_view target) {
  const Route route = route_request(method, target);
  // Keeps its leading '?', so it can be appended as it is: "/x?a=b" gives "?a=b", and a target
  // without one gives nothing.
  const std::string_view query = target.find('?') == std::string_view::npos
                                     ? std::string_view()
                                     : target.substr(target.find('?'));
  if (const auto* asset = std::get_if<Asset>(&route)) {
    FUZZ_CHECK(std::find(std::begin(kAssetNames), std::end(kAssetNames), asset->name) !=
               std::end(kAssetNames));
  } else if (const auto* thumbnail = std::get_if<Thumbnail>(&route)) {
    check_job_name(thumbnail->job);
    const Route again =
        route_request(method, "/thumbs/" + escape_every_byte(thumbnail->job) + ".png");
    FUZZ_CHECK(std::get<Thumbnail>(again).job == thumbnail->job);
  } else if (const auto* tile = std::get_if<Tile>(&route)) {
    check_job_name(tile->job);
    check_colour(tile->colour);
    FUZZ_CHECK(tile->level <= kDeepestLevel && tile->column <= 999999999 && tile->row <= 999999999);
    // Job and numbers are written afresh from the parsed fields, while the query is passed on
    // untouched, so version and palette must come out equal as well.
    const std::string canonical = "/tiles/" + escape_every_byte(tile->job) + "/" +
                                  std::to_string(tile->level) + "/" + std::to_string(tile->column) +
                                  "/" + std::to_string(tile->row) + ".png" + std::string(query);
    const Route again = route_request(method, canonical);
    const Tile& same = std::get<Tile>(again);
    FUZZ_CHECK(same.job == tile->job && same.level == tile->level && same.column == tile->column &&
               same.row == tile->row && same.version == tile->version &&
               same.colour.palette == tile->colour.palette);
  } else if (const auto* download = std::get_if<Download>(&route)) {
    check_job_name(download->job);
    check_colour(download->colour);
    check_bounds(download->view);
    FUZZ_CHECK(download->size.width >= 1 && download->size.width <= kLargestDownloadSide);
    FUZZ_CHECK(download->size.height >= 1 && download->size.height <= kLargestDownloadSide);
  } else if (const auto* refused = std::get_if<MethodNotAllowed>(&route)) {
    // A refusal must not list the method it refuses. If allow is not "POST" it has to be exactly
    // "GET, HEAD"; other text fails for every method.
    FUZZ_CHECK(refused->allow == "POST"
                   ? method != "POST"
                   : refused->allow == "GET, HEAD" && method != "GET" && method != "HEAD");
  } else if (std::holds_alternative<SaveView>(route)) {
    FUZZ_CHECK(method == "POST");
  }
  // The three kinds left out here may answer a target of any shape. The empty test comes first
  // because target[0] needs a character.
  if (!std::holds_alternative<Page>(route) && !std::holds_alternative<BadRequest>(route) &&
      !std::holds_alternative<NotFound>(route)) {
    FUZZ_CHECK(!target.empty() && target[0] == '/');
  }
}

void check_query(std::string_view text) {
  QueryFields fields;
  // A true result means the query was refused, so there is nothing to write back;
  // read_colour_request and read_flat_json_object are used the same way below.
  if (read_query(text, fields)) return;
  std::string written;
  for (const auto& [key, value] : fields.fields) {
    FUZZ_CHECK(fields.find(key) == &value);  // each key once
    // Escaping whole keys and values keeps an '&' or '=' inside them from being taken for a
    // separator: key "a" with value "b&c" is written "%61=%62%26%63".
    written +=
        (written.empty() ? "" : "&") + escape_every_byte(key) + "=" + escape_every_byte(value);
  }
  QueryFields again;
  FUZZ_CHECK(!read_query(written, again));
  FUZZ_CHECK(again.fields == fields.fields);
  ColourRequest colour;
  if (!read_colour_request(fields, colour)) check_colour(colour);
}

std::string json_string(const std::string& text) {
  std::string written = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      written += '\\';
      written += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      written += escape;
    } else {
      written += c;
    }
  }
  return written + "\"";
}

// The same body goes to two readers in turn: the one for saved views, then the flat object reader,
// whose result is written out and read back even if the first refused the body.
void check_body(std::string_view body) {
  const ParsedViewBody parsed = parse_view_body(body);
  if (body.size() > kMaxViewBodyBytes) FUZZ_CHECK(std::holds_alternative<PayloadTooLarge>(parsed));
  if (const auto* view = std::get_if<ViewRequest>(&parsed)) {
    check_job_name(view->job);
    check_bounds(view->view);
  }
  JsonFields fields;
  if (read_flat_json_object(body, fields)) return;
  std::string written = "{";
  for (const auto& [key, value] : fields) {
    // A size of 1 means only the opening brace is there, so the first pair gets no comma.
    written += (written.size() == 1 ? "" : ",") + json_string(key) + ":" + json_string(value);
  }
  written += "}";
  JsonFields again;
  FUZZ_CHECK(!read_flat_json_object(written, again));
  FUZZ_CHECK(again == fields);
}

void check_decoding(std::string_view text) {
  for (const PlusSign plus : {PlusSign::kPlus, PlusSign::kBlank}) {
    const auto decoded = url_decode(text, plus);
    if (!decoded) continue;
    // Decoding turns three characters into one byte or keeps the length, so it can never grow the
    // text.
    FUZZ_CHECK(decoded->size() <= text.size());
    // The escaped text holds no plus sign, so one call without a plus argument serves both modes.
    FUZZ_CHECK(url_decode(escape_every_byte(*decoded)) == decoded);
  }
}

// The first newline parts the origin from the host. Without one there is no host at all, which
// differs from the empty host that a trailing newline gives.
void check_origin(std::string_view text) {
  const std::size_t split = text.find('\n');
  const std::string_view origin = text.substr(0, split);
  const std::optional<std::string_view> host =
      split == std::string_view::npos ? std::nullopt
                                      : std::optional<std::string_view>(text.substr(split + 1));
  if (!same_origin(origin, host, "127.0.0.1", 8080)) return;
  FUZZ_CHECK(origin == "http://127.0.0.1:8080" || origin == "http://localhost:8080");
  // Checks acceptance only: a missing host may be accepted, but one that is present must name the
  // page's own address and port.
  if (host) FUZZ_CHECK(*host == "127.0.0.1:8080" || *host == "localhost:8080");
}

}  // namespace

// Every check gets the same bytes after the first, so one input exercises all the readers. The
// views borrow data, which has no terminator, and an empty input has no byte to pick the method
// with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view method = kMethods[data[0] % std::size(kMethods)];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  check_route(method, rest);
  check_query(rest);
  check_body(rest);
  check_decoding(rest);
  check_origin(rest);
  // Tries the bytes as a bare name too, which reaches the name rules without needing a route or a
  // body around them.
  if (acceptable_job_name(rest)) check_job_name(std::string(rest));
  return 0;
}
