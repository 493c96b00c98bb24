// How a job's tiles are coloured: the export's colour options, resolved once per job and options.
// A table palette spread over "the picture's own range" (or equalised) takes that of the job's
// level-0 picture, so that every tile of every level of a view agrees.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/colour_plan.h"
#include "export/exponent_colouring.h"
#include "export/export_options.h"
#include "record/fractal_params.h"

class TileColours {
 public:
  // Nothing when the palette is not a built-in one: a request never names a file to open.
  static std::optional<TileColours> make(const ColourRequest& request, const FractalParams& job);
  const ExponentColouring& colouring() const { return colouring_; }
  // A short text that tells these colours from others, for the tiles' ETag.
  const std::string& key() const { return key_; }

 private:
  std::shared_ptr<ColourPlan> plan_;
  ExponentColouring colouring_;
  std::string key_;
};
