// The colours an export asks for, resolved: the palette found by name or read from its file,
// and once the picture's exponents are known (when the palette's spread needs them), the
// colouring of every exponent and the texts that tell how the picture was coloured.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "export/colour_rule.h"
#include "export/exponent_colouring.h"
#include "export/export_options.h"
#include "export/palette.h"
#include "export/png_writer.h"
#include "platform/os/file_failure.h"
#include "platform/os/files.h"

class ColourPlan;
using ColourPlanFound = std::variant<ColourPlan, platform::FileFailure>;

class ColourPlan {
 public:
  // The built-in palette of that name, or else the palette file of that name; the failure
  // names the file and what is wrong with it (its line, for a malformed one).
  static ColourPlanFound find(const ColourRequest& request, platform::FileSystem& files);

  const Palette& palette() const { return palette_; }
  // Whether the colouring needs the picture's exponents first: a table palette spread over the
  // picture's own range, or equalised.
  bool needs_survey() const;
  SurveyKind survey_kind() const;

  // The colouring, from the survey of the whole picture's exponents when needs_survey (and
  // without one otherwise); the plan must outlive it.
  ExponentColouring colouring(ExponentSurvey* survey);
  // The palette (its name, or the file's name, and its colours' count and hash), the
  // background, and the range used or the equalisation. Before colouring() a range taken from
  // the picture is not among them yet: the other texts decide it.
  std::vector<PngText> texts() const;
  // After colouring(): the range taken from the picture, when no --range gave one.
  std::optional<ExponentRange> range_from_picture() const {
    return request_.range ? std::nullopt : used_range_;
  }

 private:
  ColourPlan(Palette palette, bool from_file, ColourRequest request);

  Palette palette_;
  bool from_file_ = false;
  ColourRequest request_;
  std::optional<ExponentRange> used_range_;
  std::shared_ptr<const ColourRule> rule_;
};

// FNV-1a (64 bits) of the palette's red, green and blue bytes in order, as 16 hex digits.
std::string palette_hash(const Palette& palette);
// A number in the shortest text that reads back as the same double.
std::string shortest_text(double value);
