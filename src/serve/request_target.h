// What a request asks for, read from its method and its raw target (the path and query as they
// came, nothing decoded): the route, with every job name checked and every number read, or why
// it cannot be served. No file is looked at here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "export/export_options.h"
#include "serve/request_refusal.h"
#include "serve/view_bounds.h"

namespace serve {

// The files under /assets/, embedded in the program.
inline constexpr std::string_view kAssetNames[] = {"leaflet.js", "leaflet.css", "app.js",
                                                   "app.css"};
// The deepest tile level any job has, and the download's largest side.
inline constexpr std::uint32_t kDeepestLevel = 20;
inline constexpr std::uint32_t kLargestDownloadSide = 8192;
// A tile's numbers and the download's sides are at most this many plain decimal digits (no
// sign, no blank); their limits bound them further.
inline constexpr std::size_t kMaxNumberDigits = 9;

struct Page {};  // GET /

struct Asset {            // GET /assets/NAME
  std::string_view name;  // one of kAssetNames
};

struct Jobs {};  // GET /api/jobs

struct Thumbnail {  // GET /thumbs/NAME.png
  std::string job;
};

struct Tile {  // GET /tiles/NAME/Z/X/Y.png
  std::string job;
  std::uint32_t level = 0;   // Z, at most kDeepestLevel
  std::uint32_t column = 0;  // X
  std::uint32_t row = 0;     // Y
  ColourRequest colour;
  std::optional<std::string> version;  // v
};

struct SaveView {};  // POST /api/views, its body read by parse_view_body

struct Download {  // GET /download/NAME.png
  std::string job;
  PictureSize size;  // width and height, 1 to kLargestDownloadSide each
  ViewBounds view;
  ColourRequest colour;
};

using Route = std::variant<Page, Asset, Jobs, Thumbnail, Tile, SaveView, Download, NotFound,
                           BadRequest, MethodNotAllowed>;

// The route of a request. The path's segments are decoded one by one, so an encoded '/' stays
// inside its segment (and a job name holding it is refused, NotFound like any name
// acceptable_job_name refuses). A GET route takes HEAD too. Each query key may stand once;
// keys a route does not read are ignored.
Route route_request(std::string_view method, std::string_view target);

// Whether the tile lies in its level's picture (640*2^Z by 480*2^Z pixels cut into 256-pixel
// squares) and the level is at most the job's max_level.
bool tile_on_level(const Tile& tile, std::uint32_t max_level);

}  // namespace serve
