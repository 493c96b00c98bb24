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
