// The answers of lyapunov-serve, one function per kind of request, on requests already parsed
// and checked (request_target.h): the list of jobs, thumbnails, tiles, saved views, downloads.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "export/export_options.h"
#include "serve/reply.h"
#include "serve/serve_context.h"
#include "serve/tile_geometry.h"

// GET /api/jobs: the jobs of the folder with their values, as JSON.
Reply jobs_reply(ServeContext& context);
// GET /thumbs/NAME.png: the picture file as it stands, 160 x 120.
Reply thumbnail_reply(ServeContext& context, const std::string& name);
// GET /tiles/NAME/Z/X/Y.png. still_wanted says whether the asker is still there.
Reply tile_reply(ServeContext& context, const std::string& name, TileAddress tile,
                 const ColourRequest& colours, const std::optional<std::string>& version,
                 const std::optional<std::string>& if_none_match,
                 const std::function<bool()>& still_wanted);

// The rectangle of a view, as decimal texts read as the dialogue reads numbers.
struct ViewRectangle {
  long double amin = 0, amax = 0, bmin = 0, bmax = 0;
};
// POST /api/views: the view as a new job beside the one it was made from, named as exploring
// names views.
Reply save_view_reply(ServeContext& context, const std::string& name, const ViewRectangle& view);
// GET /download/NAME.png: the view rendered afresh at that size, streamed.
Reply download_reply(ServeContext& context, const std::string& name, const ViewRectangle& view,
                     PictureSize size, const ColourRequest& colours);
