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
#include "export/builtin_palettes.h"
#include "export/colour_pass.h"
#include "export/colour_plan.h"
#include "export/exponent_map.h"
#include "export/export_options.h"
#include "export/fresh_render.h"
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

int fail(int exit_code, const platform::FileFailure& failure) {
  std::fprintf(stderr, "lyapunov-export: %s\n", failure.to_text().c_str());
  return exit_code;
}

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

// The rates are single precision: past a certain size neighbouring columns or rows share their
// rates, and a larger picture adds no detail. Said when it happens, with the largest size of the
// same shape (and samples) that does without.
void tell_if_rates_repeat(const FractalParams& shown, PictureSize size, unsigned supersample) {
  const PictureSize grid{size.width * supersample, size.height * supersample};
  const DistinctRates distinct =
      distinct_rates(scan_steps_for_size(shown, grid.width, grid.height), grid.width, grid.height);
  // A rectangle of no width (or height) is a line or a point by the job's own choice, not by the
  // rates' precision: only the axes that span something can repeat.
  const bool columns_repeat = distinct.columns < grid.width && shown.amin != shown.amax;
  const bool rows_repeat = distinct.rows < grid.height && shown.bmin != shown.bmax;
  if (!columns_repeat && !rows_repeat) return;
  const auto repeats = [&](PictureSize at) {
    const PictureSize samples{at.width * supersample, at.height * supersample};
    const DistinctRates d = distinct_rates(
        scan_steps_for_size(shown, samples.width, samples.height), samples.width, samples.height);
    return (d.columns < samples.width && shown.amin != shown.amax) ||
           (d.rows < samples.height && shown.bmin != shown.bmax);
  };
  // The sizes of this shape by their width; fewer pixels over the same rectangle lie further
  // apart, so the widths without repeats come first. Rounding can leave a larger one free of
  // them too, so a few past the bisection's are tried.
  const auto of_width = [&](std::uint32_t width) {
    const auto height = static_cast<std::uint32_t>(
        std::llround(static_cast<double>(width) * size.height / size.width));
    return PictureSize{width, std::max(1u, height)};
  };
  std::uint32_t good = 1, bad = size.width;
  while (bad - good > 1) {
    const std::uint32_t middle = good + (bad - good) / 2;
    (repeats(of_width(middle)) ? bad : good) = middle;
  }
  for (std::uint32_t width = good + 1; width < size.width && width <= good + 16; ++width) {
    if (!repeats(of_width(width))) good = width;
  }
  PictureSize best = of_width(good);
  if (repeats(best)) best = {1, 1};
  const char* of = supersample > 1 ? "sample " : "";
  std::fprintf(stderr,
               "lyapunov-export: the single-precision rates repeat at %ux%u: %u of %u %scolumns "
               "and %u of %u %srows are distinct; %ux%u is the largest size of this shape "
               "without repeats\n",
               size.width, size.height, distinct.columns, grid.width, of, distinct.rows,
               grid.height, of, best.width, best.height);
}

// The share of the work, worked out only for a bar that shows it.
WorkDoneSink work_done_for(ProgressBar& progress) {
  if (!progress.shown()) return {};
  return [&progress](double share) { progress.work_done(share); };
}

// Puts the written file in place, or leaves nothing under its name: a write stops only when the
// writer refused a row or the render did, so the writer knows why.
int end_output(OutputFile& output, bool written,
               const std::optional<platform::FileFailure>& writer_failure,
               const std::string& file_name) {
  if (!written) {
    output.abandon();
    platform::FileFailure failure = writer_failure.value_or(platform::FileFailure{});
    failure.file = file_name;
    return fail(platform::kExportOutput, failure);
  }
  if (const auto failure = output.commit()) return fail(platform::kExportOutput, *failure);
  return platform::kExportWritten;
}

// Rows that produce hands its sink become the PNG in output, with a progress bar fed the share
// of the work done; true when every row is written. The writer's failure, if any, is kept.
using RowProducer = std::function<bool(const RowSink& take_row, const WorkDoneSink& work_done)>;
bool write_png_rows(OutputFile& output, PictureSize size, const std::vector<PngText>& texts,
                    const RowProducer& produce,
                    std::optional<platform::FileFailure>& writer_failure) {
  PngWriter png(output.file());
  ProgressBar progress(size.height, platform::run_clock());
  const RowSink take_row = [&](const std::uint8_t* rgb) {
    if (!png.write_row(rgb)) return false;
    progress.row_done();
    return true;
  };
  bool written = png.start(size.width, size.height, texts);
  written = written && produce(take_row, work_done_for(progress));
  written = written && png.finish();
  progress.finish();
  writer_failure = png.failure();
  return written;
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

// The plan of the colours asked for, or the exit code after saying why there is none.
std::optional<ColourPlan> find_colour_plan(const ColourRequest& request, int& exit_code) {
  ColourPlanFound found = ColourPlan::find(request, platform::file_system());
  if (auto* failure = std::get_if<platform::FileFailure>(&found)) {
    exit_code = fail(platform::kExportJobFile, *failure);
    return std::nullopt;
  }
  return std::get<ColourPlan>(std::move(found));
}

// The PNG of rows of exponents already computed (n x n samples a pixel), surveyed first when
// the colouring needs them all. A failure to read them ends with read_exit_code.
int colour_computed_rows(ExponentRows& rows, std::uint32_t n, ColourPlan& plan,
                         std::vector<PngText> texts, const std::string& rows_name,
                         int read_exit_code, OutputFile& output, const std::string& output_name) {
  ExponentSurvey survey(plan.survey_kind());
  if (plan.needs_survey()) {
    if (auto failure = survey_rows(rows, survey)) {
      output.abandon();
      failure->file = rows_name;
      return fail(read_exit_code, *failure);
    }
  }
  const ExponentColouring colouring = plan.colouring(&survey);
  for (PngText& text : plan.texts()) texts.push_back(std::move(text));
  // A few far outliers can leave nearly all of a picture in one colour: say what was used.
  if (const std::optional<ExponentRange> range = plan.range_from_picture()) {
    std::fprintf(stderr,
                 "lyapunov-export: the palette spans the picture's exponents %s to %s; "
                 "--range LO:HI or --equalize spreads it otherwise\n",
                 shortest_text(range->low).c_str(), shortest_text(range->high).c_str());
  }
  const PictureSize size{rows.width() / n, rows.height() / n};
  ColourPassEnd end;
  std::optional<platform::FileFailure> writer_failure;
  const bool written = write_png_rows(
      output, size, texts,
      [&](const RowSink& take_row, const WorkDoneSink&) {
        end = colour_rows(rows, n, colouring, take_row);
        return end.completed;
      },
      writer_failure);
  if (end.read_failure) {
    output.abandon();
    end.read_failure->file = rows_name;
    return fail(read_exit_code, *end.read_failure);
  }
  return end_output(output, written, writer_failure, output_name);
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

// A fresh render coloured as asked. When the colouring needs the whole picture's exponents
// first, they are kept in a scratch file beside the output (4 bytes a sample) and coloured
// from there once the render is done.
int render_in_colour(const ExportOptions& options, PictureSize size, const FractalParams& shown,
                     std::vector<PngText> texts) {
  int exit_code = 0;
  std::optional<ColourPlan> plan = find_colour_plan(options.colour, exit_code);
  if (!plan) return exit_code;
  OutputFile output;
  if (const auto failure = output.create(options.output)) {
    return fail(platform::kExportOutput, *failure);
  }
  const unsigned n = options.supersample;
  tell_if_rates_repeat(shown, size, n);
  if (!plan->needs_survey()) {
    const ExponentColouring colouring = plan->colouring(nullptr);
    for (PngText& text : plan->texts()) texts.push_back(std::move(text));
    std::optional<platform::FileFailure> writer_failure;
    const bool written = write_png_rows(
        output, size, texts,
        [&](const RowSink& take_row, const WorkDoneSink& work_done) {
          return render_fresh(shown, size, n, fast::worker_thread_count(), take_row,
                              kDefaultRowStoreBytes, work_done, colouring);
        },
        writer_failure);
    return end_output(output, written, writer_failure, options.output);
  }
  platform::ScratchFile scratch;
  if (auto failure = scratch.create(std::string(platform::directory_part(options.output)))) {
    output.abandon();
    return fail(platform::kExportOutput, *failure);
  }
  const PictureSize samples{size.width * n, size.height * n};
  ScratchRows rows(scratch, samples.width);
  std::optional<platform::FileFailure> scratch_failure;
  {
    ProgressBar progress(samples.height, platform::run_clock());
    const ExponentRowSink keep_row = [&](const float* exponents) {
      scratch_failure = rows.append(exponents);
      if (scratch_failure) return false;
      progress.row_done();
      return true;
    };
    render_fresh_exponents(shown, samples, fast::worker_thread_count(), keep_row,
                           kDefaultRowStoreBytes, work_done_for(progress));
    progress.finish();
  }
  if (scratch_failure) {
    output.abandon();
    scratch_failure->file = "the scratch file beside " + options.output;
    return fail(platform::kExportOutput, *scratch_failure);
  }
  return colour_computed_rows(rows, n, *plan, std::move(texts),
                              "the scratch file beside " + options.output, platform::kExportOutput,
                              output, options.output);
}

}  // namespace

int run_export(int argument_count, const char* const* arguments) {
  const ParsedCommandLine parsed = parse_export_options(argument_count, arguments);
  if (!parsed.options) return parsed.exit_code;
  // A suspend stops the export as before, and its time is left out of the time left.
  platform::install_suspend_handlers();
  const ExportOptions& options = *parsed.options;
  switch (options.mode) {
    case ExportMode::kListPalettes:
      return list_palettes();
    case ExportMode::kWritePalette:
      return write_palette_file(options);
    case ExportMode::kRecolour:
      return recolour_exponent_map(options);
    case ExportMode::kPicture:
    case ExportMode::kExponentMap:
      break;
  }

  // The job's files as lyapunov finds them, DOS names in another case included.
  JobFileNames names;
  if (const auto failure = find_job_files(options.job_name, names)) {
    return fail(platform::kExportJobFile, *failure);
  }
  const std::string& written_file =
      options.mode == ExportMode::kExponentMap ? options.exponent_map : options.output;
  if (names_a_job_file(written_file, names)) {
    return fail(platform::kExportMalformedCommandLine,
                {written_file, "is one of the job's own files", ""});
  }
  FractalParams params;
  platform::FileFailure load_failure;
  if (load_params(names.parameter_file, params, &load_failure) != 0) {
    return fail(platform::kExportJobFile, load_failure);
  }
  if (options.mode == ExportMode::kExponentMap) return write_exponent_map(options, params);
  // Other colours than the picture file's need a fresh render, at its size unless told.
  ExportOptions fresh = options;
  if (!fresh.size && options.colour.asks_for_other_colours()) {
    fresh.size = PictureSize{kPictureFileWidth, kPictureFileHeight};
  }
  if (fresh.size) {
    const FractalParams shown = shown_job(params, *fresh.size, fresh.fit);
    std::vector<PngText> texts = png_texts(params, fresh, shown);
    texts.push_back({"source", "job " + options.job_name + ", rendered afresh"});
    return render_in_colour(fresh, *fresh.size, shown, std::move(texts));
  }

  // The picture file as it stands.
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
      output, size, png_texts(params, options, params),
      [&](const RowSink& take_row, const WorkDoneSink&) {
        return write_picture_file_rows(picture, take_row);
      },
      writer_failure);
  const int exit_code = end_output(output, written, writer_failure, options.output);
  if (exit_code == platform::kExportWritten) tell_if_unfinished(options.job_name, params);
  return exit_code;
}
