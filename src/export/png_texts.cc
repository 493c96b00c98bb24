/*
 * Builds the key and value pairs that tell which job a picture or an exponent map came from.
 * png_texts makes the basic list; exponent_map_texts rewrites that list for a map, and
 * recoloured_png_texts turns a map's list back into a PNG's. The three are tied together by
 * literal keys, so a key renamed in png_texts must be renamed in the comparisons of the other two
 * as well.
 */
#include "export/png_texts.h"

#include <string>

#include "param_file/real_format.h"
#include "version/version.h"

namespace {

// The parameter file's form, without the blank that stands for a plus sign.
std::string real_text(long double value) {
  std::string text = real_form(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

}  // namespace

std::vector<PngText> exponent_map_texts(const FractalParams& params, PictureSize size,
                                        PictureFit fit, const FractalParams& shown) {
  // A set size sends png_texts down its fresh render branch, so the list has no "scan position"
  // entry to remove.
  ExportOptions sized;
  sized.size = size;
  sized.fit = fit;
  std::vector<PngText> from_png;
  for (PngText& text : png_texts(params, sized, shown)) {
    if (text.key == "Software") {
      // Renamed in place, so the entry keeps its spot at the head of the list.
      text.key = "version";
      text.value = kLyapunovVersion;
    }
    if (text.key == "supersample") continue;
    // The move empties text, so the check below looks at the entry in its new place.
    from_png.push_back(std::move(text));
    // The scan position, to make the nine values of the parameter file.
    if (from_png.back().key == "iterations") {
      from_png.push_back({"scan column", std::to_string(params.cur_x)});
      from_png.push_back({"scan row", std::to_string(params.cur_y)});
    }
  }
  return from_png;
}

std::vector<PngText> recoloured_png_texts(const std::string& map_name,
                                          const std::vector<PngText>& map_texts) {
  std::vector<PngText> texts = {
      {"Software", std::string("lyapunov-export ") + kLyapunovVersion},
      {"source", "exponent map " + map_name},
  };
  for (const PngText& text : map_texts) {
    // The map's "version" is passed on: the PNG then names both the program that coloured it and
    // the one that made the map.
    if (text.key == "scan column" || text.key == "scan row") continue;
    texts.push_back(text);
    // Put back right after the size, where png_texts has it.
    if (text.key == "size") texts.push_back({"supersample", "1"});
  }
  return texts;
}

std::vector<PngText> png_texts(const FractalParams& params, const ExportOptions& options,
                               const FractalParams& shown) {
  std::vector<PngText> texts = {
      {"Software", std::string("lyapunov-export ") + kLyapunovVersion},
      {"amin", real_text(params.amin)},
      {"amax", real_text(params.amax)},
      {"bmin", real_text(params.bmin)},
      {"bmax", real_text(params.bmax)},
      {"sequenz", params.sequenz},
      {"growth rate", real_text(params.growth_rate)},
      {"iterations", std::to_string(params.iterations)},
  };
  // Without a size, shown is not read at all.
  if (options.size) {
    texts.push_back(
        {"size", std::to_string(options.size->width) + "x" + std::to_string(options.size->height)});
    texts.push_back({"supersample", std::to_string(options.supersample)});
    texts.push_back(
        {"fit", options.fit == PictureFit::kStretch ? "stretched" : "proportions kept"});
    // The job's values above say which job it is; these, what the picture shows edge to edge.
    texts.push_back({"rendered amin", real_text(shown.amin)});
    texts.push_back({"rendered amax", real_text(shown.amax)});
    texts.push_back({"rendered bmin", real_text(shown.bmin)});
    texts.push_back({"rendered bmax", real_text(shown.bmax)});
  } else {
    texts.push_back({"scan position", "column " + std::to_string(params.cur_x) + ", row " +
                                          std::to_string(params.cur_y)});
  }
  return texts;
}
