/*
 * Turns a request's method and raw target into a Route that holds checked values, or into the
 * refusal to send. The path is split and decoded, then matched to a target; after that come the
 * method, the job name and the query, in this order, so that an unknown path gives 404 whatever
 * its method. Tiles and downloads then read their own numbers and options. Whether a tile lies
 * within the picture is left to tile_on_level, which needs the job's deepest level.
 */
#include "serve/request_target.h"

#include <vector>

#include "record/picture_size.h"
#include "serve/job_name_check.h"
#include "serve/request_query.h"
#include "serve/url_decoding.h"

namespace serve {
namespace {

constexpr std::string_view kGetMethods = "GET, HEAD";
constexpr std::string_view kPostMethod = "POST";
constexpr std::string_view kPictureSuffix = ".png";
constexpr std::uint32_t kTileSide = 256;

// The path's segments after its leading '/', each decoded; nullopt for a malformed escape.
std::optional<std::vector<std::string>> decoded_segments(std::string_view path) {
  std::vector<std::string> segments;
  // The path has to start with '/', which route_request has checked. "/" alone gives one empty
  // segment, so the list is never empty.
  path.remove_prefix(1);
  for (;;) {
    const std::size_t slash = path.find('/');
    // Split first and decoded after, so that an escaped slash (%2F) stays inside its segment and
    // cannot add another.
    auto segment = url_decode(path.substr(0, slash));
    if (!segment) return std::nullopt;
    segments.push_back(std::move(*segment));
    if (slash == std::string_view::npos) return segments;
    path.remove_prefix(slash + 1);
  }
}

// NAME of a segment NAME.png; nullopt when the segment has another ending.
std::optional<std::string> picture_stem(const std::string& segment) {
  if (!segment.ends_with(kPictureSuffix)) return std::nullopt;
  // ".png" alone gives an empty name, which the job name check or plain_number refuses later.
  return segment.substr(0, segment.size() - kPictureSuffix.size());
}

// Plain decimal digits, at most max_digits of them (no sign, no blank, not empty).
std::optional<std::uint32_t> plain_number(std::string_view digits, std::size_t max_digits) {
  // The limit on the length keeps the sum below from overflowing: nine digits always fit in 32
  // bits, while 4294967296 would wrap round to 0. Leading zeros are allowed, so "007" is 7.
  if (digits.empty() || digits.size() > max_digits) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// What the path names, before the method, the query and its numbers are looked at.
enum class Target { kPage, kAsset, kJobs, kViews, kThumbnail, kTile, kDownload, kNone };

std::optional<std::string_view> asset_named(std::string_view name) {
  for (const std::string_view asset : kAssetNames) {
    // Returns the table's own text rather than the argument, which belongs to the decoded segments
    // and is gone once route_request returns.
    if (name == asset) return asset;
  }
  return std::nullopt;
}

// Goes by the number of segments and the fixed words only: "/tiles/sample/3/5/2.png" has five and
// is a tile, with job "sample", level 3, column 5 and row 2. A trailing slash adds an empty
// segment and so leads to kNone.
Target target_of(const std::vector<std::string>& segments) {
  const std::size_t count = segments.size();
  const std::string& first = segments[0];
  if (count == 1) return first.empty() ? Target::kPage : Target::kNone;
  if (count == 2 && first == "assets" && asset_named(segments[1])) return Target::kAsset;
  if (count == 2 && first == "api" && segments[1] == "jobs") return Target::kJobs;
  if (count == 2 && first == "api" && segments[1] == "views") return Target::kViews;
  if (count == 2 && first == "thumbs" && picture_stem(segments[1])) return Target::kThumbnail;
  if (count == 5 && first == "tiles" && picture_stem(segments[4])) return Target::kTile;
  if (count == 2 && first == "download" && picture_stem(segments[1])) return Target::kDownload;
  return Target::kNone;
}

// The job a route names, decoded; nullopt for a route without a job.
std::optional<std::string> job_segment(Target named, const std::vector<std::string>& segments) {
  if (named == Target::kThumbnail || named == Target::kDownload) return picture_stem(segments[1]);
  if (named == Target::kTile) return segments[1];
  return std::nullopt;
}

Route tile_route(const std::vector<std::string>& segments, const QueryFields& query) {
  Tile tile;
  tile.job = segments[1];
  const auto level = plain_number(segments[2], kMaxNumberDigits);
  const auto column = plain_number(segments[3], kMaxNumberDigits);
  // The stem is there, as target_of gives kTile only when the last segment ends in ".png".
  const auto row = plain_number(*picture_stem(segments[4]), kMaxNumberDigits);
  if (!level || !column || !row) return BadRequest{"Z, X and Y must be decimal digits"};
  if (*level > kDeepestLevel) return BadRequest{"Z beyond the deepest level"};
  tile.level = *level;
  tile.column = *column;
  tile.row = *row;
  if (auto fault = read_colour_request(query, tile.colour)) return BadRequest{std::move(*fault)};
  if (const std::string* version = query.find("v")) tile.version = *version;
  return tile;
}

Route download_route(std::string job, const QueryFields& query) {
  Download download;
  download.job = std::move(job);
  // Each key goes with the member it fills, so the loop writes straight into download.
  const std::pair<const char*, std::uint32_t*> sides[] = {{"width", &download.size.width},
                                                          {"height", &download.size.height}};
  for (const auto& [key, side] : sides) {
    const std::string* text = query.find(key);
    // A side left out is treated like a malformed one: both are required.
    const auto value = text ? plain_number(*text, kMaxNumberDigits) : std::nullopt;
    if (!value || *value < 1 || *value > kLargestDownloadSide) {
      return BadRequest{std::string(key) + ": 1 to " + std::to_string(kLargestDownloadSide) +
                        " is needed"};
    }
    *side = *value;
  }
  const auto find = [&](std::string_view key) { return query.find(key); };
  if (auto fault = read_view_bounds(find, download.view)) return BadRequest{std::move(*fault)};
  if (auto fault = read_colour_request(query, download.colour)) {
    return BadRequest{std::move(*fault)};
  }
  return download;
}

}  // namespace

Route route_request(std::string_view method, std::string_view target) {
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  if (path.empty() || path[0] != '/') return BadRequest{"the target must be a path"};
  const auto segments = decoded_segments(path);
  if (!segments) return BadRequest{"malformed %-escape in the path"};
  // Settled before the method is looked at, as the methods allowed depend on what the path names.
  const Target named = target_of(*segments);
  if (named == Target::kNone) return NotFound{};
  const bool get = method == "GET" || method == "HEAD";
  if (named == Target::kViews && method != "POST") return MethodNotAllowed{kPostMethod};
  if (named != Target::kViews && !get) return MethodNotAllowed{kGetMethods};
  const std::vector<std::string>& parts = *segments;
  // The name is checked in its decoded form, so "%2E%2E" is seen as the ".." it stands for. The
  // refusal is the same 404 as for an unknown path.
  if (const auto job = job_segment(named, parts); job && !acceptable_job_name(*job)) {
    return NotFound{};
  }
  QueryFields query;
  const std::string_view query_text =
      question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  // Read for every target, so a malformed query is refused even where its fields are not used, as
  // for the page.
  if (auto fault = read_query(query_text, query)) return BadRequest{std::move(*fault)};
  switch (named) {
    case Target::kPage:
      return Page{};
    case Target::kAsset:
      return Asset{*asset_named(parts[1])};
    case Target::kJobs:
      return Jobs{};
    case Target::kViews:
      return SaveView{};
    case Target::kThumbnail:
      return Thumbnail{*picture_stem(parts[1])};
    case Target::kTile:
      return tile_route(parts, query);
    case Target::kDownload:
      return download_route(*picture_stem(parts[1]), query);
    case Target::kNone:
      break;
  }
  return NotFound{};
}

bool tile_on_level(const Tile& tile, std::uint32_t max_level) {
  // Refusing levels beyond kDeepestLevel also bounds the shifts below, whatever max_level the
  // caller gives.
  if (tile.level > max_level || tile.level > kDeepestLevel) return false;
  // Each level doubles both sides; they are widened to 64 bits first so that the shift does not
  // lose the upper bits.
  const std::uint64_t width = std::uint64_t{kPictureWidth} << tile.level;
  const std::uint64_t height = std::uint64_t{kPictureHeight} << tile.level;
  // Rounded up, so that a last tile only partly covered counts: a width of 300 gives (300 + 255) /
  // 256 = 2, that is columns 0 and 1.
  return tile.column < (width + kTileSide - 1) / kTileSide &&
         tile.row < (height + kTileSide - 1) / kTileSide;
}

}  // namespace serve
