/*
 * Turns a colour request into a palette, then into a rule that colours exponents, and describes
 * the result as PNG texts. The order is find, then a survey of the whole picture if needs_survey
 * says so, then colouring. That last step records the range it used in used_range_, where texts
 * picks it up, and keeps the rule in rule_ for the function it returns.
 */
#include "export/colour_plan.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "export/builtin_palettes.h"
#include "export/palette_files.h"

namespace {

std::string hex_colour(PixelColour colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", unsigned{colour.red}, unsigned{colour.green},
                unsigned{colour.blue});
  return text;
}

}  // namespace

// Only the colours are hashed, not the name or kind, so equal tables under two names hash alike.
// With no colours the result is the start value, cbf29ce484222325.
std::string palette_hash(const Palette& palette) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const PixelColour& colour : palette.colours) {
    for (const std::uint8_t byte : {colour.red, colour.green, colour.blue}) {
      hash = (hash ^ byte) * 0x100000001b3u;
    }
  }
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The shortest form of a double takes at most 24 characters, as -2.2250738585072014e-308 does, so
// the buffer cannot run out. to_chars writes no terminator, hence the end pointer.
std::string shortest_text(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

ColourPlan::ColourPlan(Palette palette, bool from_file, ColourRequest request)
    : palette_(std::move(palette)), from_file_(from_file), request_(std::move(request)) {}

// A built-in name wins over a file of the same name; such a file is still reached as ./fire, say,
// which matches no built-in.
ColourPlanFound ColourPlan::find(const ColourRequest& request, platform::FileSystem& files) {
  if (std::optional<Palette> builtin = builtin_palette(request.palette)) {
    return ColourPlan(std::move(*builtin), false, request);
  }
  // A plain word that names no file is taken for a mistyped palette name.
  const bool looks_like_a_name = request.palette.find_first_of("./") == std::string::npos;
  if (looks_like_a_name && !files.find_file(request.palette)) {
    return platform::FileFailure{
        request.palette, "is neither a built-in palette (--palette list names them) nor a file",
        ""};
  }
  PaletteRead read = load_palette_file(files, request.palette);
  if (auto* failure = std::get_if<platform::FileFailure>(&read)) return std::move(*failure);
  return ColourPlan(std::get<Palette>(std::move(read)), true, request);
}

// Equalising needs the survey even when a range was given, because colouring tests equalise first.
bool ColourPlan::needs_survey() const {
  return palette_.kind == PaletteKind::table && (request_.equalise || !request_.range);
}

SurveyKind ColourPlan::survey_kind() const {
  return request_.equalise ? SurveyKind::range_and_equalisation : SurveyKind::range_only;
}

// The survey may be null only when needs_survey is false. An equalised plan takes the survey's
// counts away, so that survey cannot serve a second call.
ExponentColouring ColourPlan::colouring(ExponentSurvey* survey) {
  if (palette_.kind == PaletteKind::classic) {
    // The classic palette ignores the range; 0 to 1 is there to satisfy the constructor's
    // assertion that low is below high.
    rule_ = std::make_shared<const ColourRule>(palette_, ExponentRange{0, 1}, request_.background);
  } else if (request_.equalise) {
    rule_ = std::make_shared<const ColourRule>(palette_, survey->finish_equalisation(),
                                               request_.background);
  } else {
    // A picture without one finite exponent has nothing to place in a range; any will do.
    used_range_ = request_.range ? request_.range : survey->default_range();
    if (!used_range_) used_range_ = ExponentRange{0, 1};
    rule_ = std::make_shared<const ColourRule>(palette_, *used_range_, request_.background);
  }
  // The function holds a bare pointer to the rule, so calling colouring() again, which replaces
  // rule_, leaves an earlier function dangling.
  return [rule = rule_.get()](const float* exponents, std::size_t count, PixelColour* colours) {
    rule->colour_row(exponents, count, colours);
  };
}

std::vector<PngText> ColourPlan::texts() const {
  std::vector<PngText> texts = {{"palette", from_file_ ? request_.palette : palette_.name}};
  if (palette_.kind == PaletteKind::table) {
    texts.push_back({"palette colours", std::to_string(palette_.colours.size()) + ", FNV-1a 64 " +
                                            palette_hash(palette_)});
    texts.push_back({"equalised", request_.equalise ? "yes" : "no"});
    if (const std::optional<ExponentRange> range = used_range_ ? used_range_ : request_.range) {
      texts.push_back({"range", shortest_text(range->low) + ":" + shortest_text(range->high)});
    }
  }
  texts.push_back({"background", hex_colour(request_.background)});
  return texts;
}
