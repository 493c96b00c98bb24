/*
 * Resolves a request's colour options into a plan, surveys the job's level-0 picture if the plan
 * asks for it, and makes the colouring from both. The key is joined from the plan's texts.
 */
#include "serve/tile_colours.h"

#include <variant>

#include "engine/fast/thread_count.h"
#include "export/builtin_palettes.h"
#include "export/colour_rule.h"
#include "export/fresh_render.h"
#include "platform/os/files.h"

std::optional<TileColours> TileColours::make(const ColourRequest& request,
                                             const FractalParams& job) {
  // Checked before ColourPlan::find, which is given the file system and so must not see a name
  // that is no built-in palette.
  if (!builtin_palette(request.palette)) return std::nullopt;
  ColourPlanFound found = ColourPlan::find(request, platform::file_system());
  auto* plan = std::get_if<ColourPlan>(&found);
  if (plan == nullptr) return std::nullopt;
  TileColours colours;
  // Held by shared_ptr, the plan keeps its address when a TileColours is moved or copied.
  colours.plan_ = std::make_shared<ColourPlan>(std::move(*plan));
  std::optional<ExponentSurvey> survey;
  if (colours.plan_->needs_survey()) {
    survey.emplace(colours.plan_->survey_kind());
    const PictureSize level0{640, 480};
    // Renders the full 640 x 480 picture with one thread per core, for its exponents only; each
    // row goes to the survey, and true asks for the next.
    render_fresh_exponents(job, level0, fast::worker_thread_count(), [&](const float* exponents) {
      survey->add_row(std::span<const float>(exponents, level0.width));
      return true;
    });
  }
  colours.colouring_ = colours.plan_->colouring(survey ? &*survey : nullptr);
  for (const PngText& text : colours.plan_->texts())
    colours.key_ += text.key + "=" + text.value + ";";
  return colours;
}
