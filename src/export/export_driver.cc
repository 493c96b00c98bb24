#include "export/export_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/fast/thread_count.h"
#include "engine/scan_geometry.h"
#include "export/batch_export.h"
#include "export/builtin_palettes.h"
#include "export/colour_pass.h"
#include "export/colour_plan.h"
#include "export/exponent_map.h"
#include "export/export_options.h"
#include "export/fresh_picture.h"
#include "export/fresh_render.h"
#include "export/movie_export.h"
#include "export/movie_frames.h"
#include "export/output_file.h"
#include "export/palette_files.h"
#include "export/picture_file_rows.h"
#include "export/picture_shape.h"
#include "export/png_texts.h"
#include "export/png_writer.h"
#include "export/progress_bar.h"
#include "job_files/job_files.h"
#include "param_file/param_file.h"
#include "platform/os/clock.h"
#include "platform/os/exit_codes.h"
#include "platform/os/file_failure.h"
#include "platform/os/file_identity.h"
#include "platform/os/files.h"
#include "platform/os/scratch_file.h"
#include "platform/os/signals.h"

namespace {

// The export reads the job and never writes it: neither the output nor its staging file may
// be one of the job's files or theirs.
bool names_a_job_file(const std::string& output, const JobFileNames& names) {
  for (const std::string& job_file : {names.parameter_file, names.picture_file}) {
    for (const std::string& stage : {std::string(), std::string(".new")}) {
      if (platform::names_same_file(output, job_file + stage)) return true;
      if (platform::names_same_file(output + ".new", job_file + stage)) return true;
    }
  }
  return false;
}

bool write_picture_file_rows(const PictureFileRows& picture, const RowSink& take_row) {
  std::vector<std::uint8_t> row(3 * kPictureFileWidth);
  for (std::uint32_t y = 0; y < kPictureFileHeight; ++y) {
    picture.row(y, row.data());
    if (!take_row(row.data())) return false;
  }
  return true;
}

// The picture file of a job whose scan has not come to its end holds what was computed up to
// there. A fresh render is whole whatever the scan position, so it is said of the file only.
void tell_if_unfinished(const std::string& job_name, const FractalParams& params) {
  if (params.cur_y >= kPictureFileHeight) return;
  std::fprintf(stderr,
               "lyapunov-export: %s is unfinished: its scan stopped at row %u, column %u; the "
               "rest of the picture is not computed\n",
               job_name.c_str(), unsigned{params.cur_y}, unsigned{params.cur_x});
}

// The exponents of a fresh render of the job, row by row into an exponent map.
int write_exponent_map(const ExportOptions& options, const FractalParams& params) {
  const PictureSize size =
      options.size.value_or(PictureSize{kPictureFileWidth, kPictureFileHeight});
  const FractalParams shown = shown_job(params, size, options.fit);
  tell_if_rates_repeat(shown, size, 1);
  OutputFile output;
  if (const auto failure = output.create(options.exponent_map)) {
    return fail(platform::kExportOutput, *failure);
  }
  ExponentMapWriter map(output.file());
  ProgressBar progress(size.height, platform::run_clock());
  const ExponentRowSink take_row = [&](const float* exponents) {
    if (!map.write_row(exponents)) return false;
    progress.row_done();
    return true;
  };
  bool written = map.start(size, exponent_map_texts(params, size, options.fit, shown));
  written = written && render_fresh_exponents(shown, size, fast::worker_thread_count(), take_row,
                                              kDefaultRowStoreBytes, work_done_for(progress));
  written = written && map.finish();
  progress.finish();
  return end_output(output, written, map.failure(), options.exponent_map);
}

// The PNG of an exponent map, without computing a step; with the classic palette it is the
// fresh render's PNG pixel for pixel.
int recolour_exponent_map(const ExportOptions& options) {
  int exit_code = 0;
  std::optional<ColourPlan> plan = find_colour_plan(options.colour, exit_code);
  if (!plan) return exit_code;
  MapRows rows(options.exponent_map);
  if (auto failure = rows.open()) {
    failure->file = options.exponent_map;
    return fail(platform::kExportJobFile, *failure);
  }
  if (platform::names_same_file(options.output, options.exponent_map) ||
      platform::names_same_file(options.output + ".new", options.exponent_map)) {
    return fail(platform::kExportMalformedCommandLine,
                {options.output, "is the exponent map itself", ""});
  }
  OutputFile output;
  if (const auto failure = output.create(options.output)) {
    return fail(platform::kExportOutput, *failure);
  }
  return colour_computed_rows(
      rows, 1, *plan, recoloured_png_texts(options.exponent_map, rows.map().texts()),
      options.exponent_map, platform::kExportJobFile, output, options.output);
}

// --palette list: each built-in palette's name and looks.
int list_palettes() {
  for (const std::string_view name : palette_names()) {
    std::printf("%-12.*s %.*s\n", static_cast<int>(name.size()), name.data(),
                static_cast<int>(palette_description(name).size()),
                palette_description(name).data());
  }
  return platform::kExportWritten;
}

// --write-palette: the palette as a .map file, which --palette reads back to the same colours.
int write_palette_file(const ExportOptions& options) {
  int exit_code = 0;
  const std::optional<ColourPlan> plan = find_colour_plan(options.colour, exit_code);
  if (!plan) return exit_code;
  const std::optional<std::string> text = write_map(plan->palette());
  if (!text) {
    return fail(platform::kExportJobFile,
                {options.colour.palette,
                 "is the program's own colouring, not a table of colours to write", ""});
  }
  OutputFile output;
  if (const auto failure = output.create(options.palette_file)) {
    return fail(platform::kExportOutput, *failure);
  }
  const bool written = output.file().write(text->data(), text->size());
  std::optional<platform::FileFailure> failure;
  if (!written) failure = platform::failure_of_latest_operation("", "cannot write");
  return end_output(output, written, failure, options.palette_file);
}

// Whether the output is there already with the texts this export would give it; only asked
// for by a batch. Colours taken from the picture are found out only by computing, so the plan's
// texts are those known before (movie_frames.h).
bool output_is_there(const ExportOptions& options, const std::vector<PngText>& texts) {
  if (!options.size) return file_holds_texts(options.output, texts);
  // A palette that cannot be found is said by the export that follows.
  ColourPlanFound found = ColourPlan::find(options.colour, platform::file_system());
  const ColourPlan* plan = std::get_if<ColourPlan>(&found);
  return plan != nullptr && file_holds_texts(options.output, with_colour_texts(texts, *plan));
}

}  // namespace

int run_export_options(const ExportOptions& options, bool* skipped) {
  switch (options.mode) {
    case ExportMode::kListPalettes:
      return list_palettes();
    case ExportMode::kWritePalette:
      return write_palette_file(options);
    case ExportMode::kRecolour:
      return recolour_exponent_map(options);
    case ExportMode::kMovie:
      return export_movie(options, skipped);
    case ExportMode::kBatch:
      return run_batch(options);
    case ExportMode::kPicture:
    case ExportMode::kExponentMap:
      break;
  }

  FractalParams params;
  JobFileNames names;
  if (options.inline_job) {
    params = *options.inline_job;
  } else {
    // The job's files as lyapunov finds them, DOS names in another case included.
    if (const auto failure = find_job_files(options.job_name, names)) {
      return fail(platform::kExportJobFile, *failure);
    }
    const std::string& written_file =
        options.mode == ExportMode::kExponentMap ? options.exponent_map : options.output;
    if (names_a_job_file(written_file, names)) {
      return fail(platform::kExportMalformedCommandLine,
                  {written_file, "is one of the job's own files", ""});
    }
    platform::FileFailure load_failure;
    if (load_params(names.parameter_file, params, &load_failure) != 0) {
      return fail(platform::kExportJobFile, load_failure);
    }
  }
  if (options.mode == ExportMode::kExponentMap) return write_exponent_map(options, params);
  // Other colours than the picture file's need a fresh render, at its size unless told; so do
  // values given inline, which have no picture file.
  ExportOptions fresh = options;
  if (!fresh.size && (options.colour.asks_for_other_colours() || options.inline_job)) {
    fresh.size = PictureSize{kPictureFileWidth, kPictureFileHeight};
  }
  if (fresh.size) {
    const FractalParams shown = shown_job(params, *fresh.size, fresh.fit);
    std::vector<PngText> texts = png_texts(params, fresh, shown);
    texts.push_back({"source", options.inline_job
                                   ? "values given inline, rendered afresh"
                                   : "job " + options.job_name + ", rendered afresh"});
    if (skipped != nullptr && (*skipped = output_is_there(fresh, texts))) {
      return platform::kExportWritten;
    }
    return render_in_colour(fresh, *fresh.size, shown, std::move(texts));
  }

  // The picture file as it stands.
  const std::vector<PngText> texts = png_texts(params, options, params);
  if (skipped != nullptr && (*skipped = output_is_there(options, texts))) {
    return platform::kExportWritten;
  }
  PictureFileRows picture;
  if (const auto failure = picture.load(names.picture_file)) {
    return fail(platform::kExportJobFile, *failure);
  }
  const PictureSize size{kPictureFileWidth, kPictureFileHeight};
  OutputFile output;
  if (const auto failure = output.create(options.output))
    return fail(platform::kExportOutput, *failure);
  std::optional<platform::FileFailure> writer_failure;
  const bool written = write_png_rows(
      output, size, texts,
      [&](const RowSink& take_row, const WorkDoneSink&) {
        return write_picture_file_rows(picture, take_row);
      },
      writer_failure);
  const int exit_code = end_output(output, written, writer_failure, options.output);
  if (exit_code == platform::kExportWritten) tell_if_unfinished(options.job_name, params);
  return exit_code;
}

int run_export(int argument_count, const char* const* arguments) {
  const ParsedCommandLine parsed = parse_export_options(argument_count, arguments);
  if (!parsed.options) return parsed.exit_code;
  // A suspend stops the export as before, and its time is left out of the time left.
  platform::install_suspend_handlers();
  return run_export_options(*parsed.options, nullptr);
}
