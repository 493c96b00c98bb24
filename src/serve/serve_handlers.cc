/*
 * Turns parsed requests into replies: the job is asked of the job folder, then its parameters are
 * listed, rendered or saved as a view. The functions that take a job name return find_job's 404
 * when it cannot be loaded. A tile goes through the context's colourings, cache and scheduler in
 * turn, while a download is rendered only when its reply's stream is called. Thumbnails hold the
 * picture mutex and saved views the save mutex; the other replies take neither here.
 */
#include "serve/serve_handlers.h"

#include <cstdio>
#include <vector>

#include "engine/exponent.h"
#include "engine/fast/fast_job.h"
#include "engine/fast/thread_count.h"
#include "export/builtin_palettes.h"
#include "export/fresh_render.h"
#include "export/picture_file_rows.h"
#include "export/picture_shape.h"
#include "export/png_texts.h"
#include "export/png_writer.h"
#include "job/zoom.h"
#include "job_files/job_locks.h"
#include "serve/memory_file.h"
#include "serve/tile_renderer.h"
#include "version/version.h"

namespace {

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, a byte such as 0xC3 would be negative and pass for a control character
    // below 0x20.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      // An escape takes six characters and the closing zero, so eight bytes are enough.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Seventeen significant digits are enough to read the same double back; what a long double holds
// beyond a double is lost here, which is why jobs_reply also sends each bound as text.
std::string json_number(long double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
  return text;
}

Reply png_reply(std::string png) {
  Reply reply;
  reply.type = "image/png";
  reply.body = std::move(png);
  return reply;
}

// Writes to failed only when the job cannot be loaded, so callers return it just in that case.
// Whatever the cause, the answer is 404.
std::optional<ServedJob> find_job(ServeContext& context, const std::string& name, Reply& failed) {
  platform::FileFailure failure;
  std::optional<ServedJob> job = context.jobs().load(name, &failure);
  if (!job) failed = Reply::text(404, "no job " + name);
  return job;
}

// A writer's bytes handed to the response as they come.
class StreamFile : public platform::RawFile {
 public:
  // Only a reference is kept, so the Write must outlive this object; download_reply builds it
  // inside the stream call for that reason.
  explicit StreamFile(const Reply::Write& write) : write_(write) {}
  std::size_t read(void*, std::size_t) override { return 0; }
  bool write(const void* data, std::size_t count) override {
    return write_(static_cast<const char*>(data), count);
  }
  // Bytes handed to the response cannot be taken back, so a writer using this file has to go
  // straight from front to back.
  bool seek(std::uint64_t) override { return false; }
  bool sync() override { return true; }
  bool close() override { return true; }

 private:
  const Reply::Write& write_;
};

// The job's sequence, start value and iterations over the view's rectangle, its scan at the start.
FractalParams job_of_view(const FractalParams& job, const ViewRectangle& view) {
  FractalParams params = job;
  params.amin = view.amin;
  params.amax = view.amax;
  params.bmin = view.bmin;
  params.bmax = view.bmax;
  // The position belongs to the old rectangle. Kept from a finished job, a cur_y of 480 would make
  // jobs_reply list the new view as complete.
  params.cur_x = 0;
  params.cur_y = 0;
  return params;
}

}  // namespace

Reply jobs_reply(ServeContext& context) {
  std::string json = "{\"jobs\": [";
  bool first = true;
  for (const std::string& name : context.jobs().job_names()) {
    platform::FileFailure failure;
    const std::optional<ServedJob> job = context.jobs().load(name, &failure);
    json += first ? "\n" : ",\n";
    first = false;
    // A job that cannot be loaded still gets an entry, with its name and the error instead of
    // values, so one bad file does not hide the rest of the list.
    if (!job) {
      json += "{\"name\": " + json_string(name) + ", \"error\": " + json_string(failure.to_text()) +
              "}";
      continue;
    }
    const FractalParams& p = job->params;
    json += "{\"name\": " + json_string(name);
    const std::pair<const char*, long double> bounds[] = {
        {"amin", p.amin}, {"amax", p.amax}, {"bmin", p.bmin}, {"bmax", p.bmax}};
    for (const auto& [key, value] : bounds) {
      // Each bound goes out twice: as text under its own name, and as a plain number under the
      // name with _value, rounded to a double.
      json += std::string(", \"") + key + "\": " + json_string(value_text(value));
      json += std::string(", \"") + key + "_value\": " + json_number(value);
    }
    json += ", \"sequence\": " + json_string(p.sequenz);
    json += ", \"growth_rate\": " + json_string(value_text(p.growth_rate));
    json += ", \"iterations\": " + std::to_string(p.iterations);
    json += ", \"scan_column\": " + std::to_string(p.cur_x);
    json += ", \"scan_row\": " + std::to_string(p.cur_y);
    // cur_y counts from 0 over 480 rows, so 479 is still unfinished and 480 is complete.
    json += std::string(", \"complete\": ") + (p.cur_y >= 480 ? "true" : "false");
    const bool picture = platform::file_system().find_file(job->files.picture_file);
    json += std::string(", \"has_picture\": ") + (picture ? "true" : "false");
    json += ", \"max_level\": " + std::to_string(context.deepest_level(*job));
    json += ", \"version\": " + json_string(job->version) + "}";
  }
  json += "\n], \"palettes\": [";
  first = true;
  for (const std::string_view name : palette_names()) {
    json += (first ? "" : ", ") + json_string(std::string(name));
    first = false;
  }
  json += "], \"version\": " + json_string(kLyapunovVersion) + "}\n";
  Reply reply;
  reply.type = "application/json";
  reply.body = std::move(json);
  // The browser may store the list but has to ask again before using it, since jobs and their scan
  // positions change.
  reply.headers.push_back({"Cache-Control", "no-cache"});
  return reply;
}

Reply thumbnail_reply(ServeContext& context, const std::string& name) {
  Reply failed;
  const std::optional<ServedJob> job = find_job(context, name, failed);
  if (!job) return failed;
  constexpr std::uint32_t kShrink = 4;
  // Room for four full rows of the picture, the band that one row of the thumbnail is averaged
  // from.
  std::vector<std::uint8_t> rows(std::size_t{3} * kPictureFileWidth * kShrink);
  std::vector<std::uint8_t> small(std::size_t{3} * (kPictureFileWidth / kShrink) *
                                  (kPictureFileHeight / kShrink));
  {
    // Held only while the picture is loaded and its rows are read; the PNG is written after the
    // block from small, so another thumbnail need not wait for that.
    const std::lock_guard lock(context.picture_file_mutex());
    PictureFileRows picture;
    // load gives a value when it fails, so a true result here means there is no usable picture.
    if (picture.load(job->files.picture_file)) return Reply::text(404, "no picture file");
    for (std::uint32_t y = 0; y < kPictureFileHeight / kShrink; ++y) {
      for (std::uint32_t j = 0; j < kShrink; ++j) {
        picture.row(y * kShrink + j, rows.data() + std::size_t{3} * kPictureFileWidth * j);
      }
      for (std::uint32_t x = 0; x < kPictureFileWidth / kShrink; ++x) {
        for (std::uint32_t channel = 0; channel < 3; ++channel) {
          // Each channel is averaged by itself over a 4 x 4 block; the sum is at most 16 * 255 =
          // 4080.
          unsigned sum = 0;
          for (std::uint32_t j = 0; j < kShrink; ++j) {
            for (std::uint32_t i = 0; i < kShrink; ++i) {
              sum += rows[std::size_t{3} * (kPictureFileWidth * j + x * kShrink + i) + channel];
            }
          }
          // Adding 8 before dividing by 16 rounds to the nearest value: a sum of 40 gives 3 rather
          // than 2, and 4080 gives 255, so the cast cannot overflow.
          small[std::size_t{3} * (y * (kPictureFileWidth / kShrink) + x) + channel] =
              static_cast<std::uint8_t>((sum + kShrink * kShrink / 2) / (kShrink * kShrink));
        }
      }
    }
  }
  MemoryFile file;
  PngWriter png(file);
  png.start(kPictureFileWidth / kShrink, kPictureFileHeight / kShrink, {});
  for (std::uint32_t y = 0; y < kPictureFileHeight / kShrink; ++y) {
    png.write_row(small.data() + std::size_t{3} * (kPictureFileWidth / kShrink) * y);
  }
  png.finish();
  Reply reply = png_reply(file.take());
  reply.headers.push_back({"Cache-Control", "no-cache"});
  return reply;
}

Reply tile_reply(ServeContext& context, const std::string& name, TileAddress tile,
                 const ColourRequest& colours, const std::optional<std::string>& version,
                 const std::optional<std::string>& if_none_match,
                 const std::function<bool()>& still_wanted) {
  Reply failed;
  const std::optional<ServedJob> job = find_job(context, name, failed);
  if (!job) return failed;
  // The level is held to this job's own limit, then the position to the level's picture. Level 0
  // is 640 x 480, so x runs from 0 to 2 and y from 0 to 1; x = 3 would start at pixel 768 and is
  // refused.
  if (tile.level > context.deepest_level(*job) || !tile_extent(tile)) {
    return Reply::text(400, "no such tile");
  }
  const std::shared_ptr<const TileColours> colouring = context.colours(*job, colours);
  if (!colouring) return Reply::text(400, "no such palette");
  // Folds the colouring's key into 64 bits in the FNV-1a manner, xor first and then multiply, so
  // the ETag does not grow with the length of the key.
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : colouring->key()) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  char etag[96];
  // This text is both the ETag and the key in the tile cache. A value that changes the tile's
  // picture has to be part of it, or old tiles would be served for new ones.
  std::snprintf(etag, sizeof etag, "\"%s-%u-%u-%u-%016llx\"", job->version.c_str(), tile.level,
                tile.x, tile.y, static_cast<unsigned long long>(hash));
  Reply reply;
  reply.headers.push_back({"ETag", etag});
  // Only an address that names the job's present version may be kept for a year without asking,
  // because a changed job then gets another address. With no version, or an old one, the browser
  // must check the ETag each time.
  reply.headers.push_back({"Cache-Control", version == job->version
                                                ? "public, max-age=31536000, immutable"
                                                : "no-cache"});
  // Answered before the cache and the scheduler are touched, so a tile the browser already has
  // costs no rendering. Without the header the optional is empty and never equal.
  if (if_none_match == std::string(etag)) {
    reply.status = 304;
    return reply;
  }
  std::optional<std::string> png = context.cache().find(etag);
  if (!png) {
    const FractalParams params = job->params;
    const LogTable& table = context.log_table();
    // The colouring is captured as a shared_ptr, so it stays alive while the tile is rendered even
    // if the context drops its entry meanwhile.
    png = context.scheduler().compute(
        [&params, &table, tile,
         colouring](fast::GridScratch& scratch) -> std::optional<std::string> {
          const fast::FastJob fast_job = fast::make_fast_job(exponent_settings_for(params), table);
          return render_tile_png(params, fast_job, tile, colouring->colouring(), scratch);
        },
        still_wanted);
    // This reply is built anew, so the ETag and the caching headers set above do not go out with
    // the failure.
    if (!png) return Reply::text(503, "the tile was not computed");
    context.cache().keep(etag, *png);
  }
  reply.type = "image/png";
  reply.body = std::move(*png);
  return reply;
}

Reply save_view_reply(ServeContext& context, const std::string& name, const ViewRectangle& view) {
  Reply failed;
  const std::optional<ServedJob> job = find_job(context, name, failed);
  if (!job) return failed;
  const FractalParams params = job_of_view(job->params, view);
  // Held to the end of the function: the free name is chosen and its file written under one lock,
  // or two requests could pick the same name.
  const std::lock_guard lock(context.save_mutex());
  const std::optional<std::string> path_name = next_view_name(context.jobs().path_of(name));
  if (!path_name) return Reply::text(409, "no name is left for a view of " + name);
  JobLocks locks;
  JobFileNames names;
  // The name is locked before its files are looked at and written, and each step runs only if
  // those before it succeeded. The first failure is the one reported, as a 409.
  std::optional<platform::FileFailure> failure = locks.hold(*path_name);
  if (!failure) failure = find_job_files(*path_name, names);
  if (!failure) failure = job_files_can_be_saved(names);
  if (!failure) failure = save_parameter_file(names, params);
  if (failure) return Reply::text(409, failure->to_text());
  // The new name comes with the folder in front; as many characters as path_of gives for an empty
  // name are cut off, so the browser gets the bare name.
  const std::string view_name = path_name->substr(context.jobs().path_of("").size());
  Reply reply;
  reply.status = 201;
  reply.type = "application/json";
  reply.body = "{\"name\": " + json_string(view_name) +
               ", \"file\": " + json_string(view_name + ".dta") + "}\n";
  return reply;
}

Reply download_reply(ServeContext& context, const std::string& name, const ViewRectangle& view,
                     PictureSize size, const ColourRequest& colours) {
  Reply failed;
  const std::optional<ServedJob> job = find_job(context, name, failed);
  if (!job) return failed;
  const FractalParams params = job_of_view(job->params, view);
  std::optional<TileColours> colouring = TileColours::make(colours, params);
  if (!colouring) return Reply::text(400, "no such palette");
  ExportOptions options;
  options.size = size;
  // The job whose rectangle is really drawn at the asked size, with the shape kept. It is what the
  // stream renders, and png_texts gets it beside the view as asked for.
  const FractalParams shown = shown_job(params, size, PictureFit::kKeepShape);
  std::vector<PngText> texts = png_texts(params, options, shown);
  texts.push_back({"source", "a view of " + name + " from lyapunov-serve, rendered afresh"});
  Reply reply;
  reply.type = "image/png";
  // A job name may hold quotes or bytes a header's file name cannot: those become '_'.
  std::string file_name = name + "-view.png";
  for (char& c : file_name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (!plain) c = '_';
  }
  reply.headers.push_back({"Content-Disposition", "attachment; filename=\"" + file_name + "\""});
  auto shared_colouring = std::make_shared<TileColours>(std::move(*colouring));
  // The stream is called after this function has returned, so everything it needs is captured by
  // value, the colouring through a shared_ptr.
  reply.stream = [shown, size, texts, shared_colouring](const Reply::Write& write) {
    StreamFile file(write);
    PngWriter png(file);
    // A failed start skips the rendering and a failed rendering skips finish. The result of
    // write_row goes back to render_fresh for each row, so a write that fails is seen there.
    bool written = png.start(size.width, size.height, texts);
    written = written && render_fresh(
                             shown, size, 1, fast::worker_thread_count(),
                             [&png](const std::uint8_t* rgb) { return png.write_row(rgb); },
                             kDefaultRowStoreBytes, {}, shared_colouring->colouring());
    return written && png.finish();
  };
  return reply;
}
