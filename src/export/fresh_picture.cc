/*
 * Makes the PNG of a fresh render in the colours asked for. If the colour plan needs no survey of
 * the picture, rows are coloured as they are rendered; otherwise the exponents go to a scratch
 * file, which is read once to survey them and once more to colour them. Both ways write through
 * write_png_rows. Once the output is created, each path has to end by committing or abandoning it.
 */
#include "export/fresh_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/fast/thread_count.h"
#include "engine/scan_geometry.h"
#include "export/colour_pass.h"
#include "export/png_writer.h"
#include "platform/os/clock.h"
#include "platform/os/exit_codes.h"
#include "platform/os/files.h"
#include "platform/os/scratch_file.h"

int fail(int exit_code, const platform::FileFailure& failure) {
  std::fprintf(stderr, "lyapunov-export: %s\n", failure.to_text().c_str());
  return exit_code;
}

// Only prints, and changes nothing in the render. It counts distinct rates on the sample grid, and
// where an axis repeats it searches for the largest size of the same shape that does not.
void tell_if_rates_repeat(const FractalParams& shown, PictureSize size, unsigned supersample) {
  const PictureSize grid{size.width * supersample, size.height * supersample};
  const DistinctRates distinct =
      distinct_rates(scan_steps_for_size(shown, grid.width, grid.height), grid.width, grid.height);
  // A rectangle of no width (or height) is a line or a point by the job's own choice, not by the
  // rates' precision: only the axes that span something can repeat.
  const bool columns_repeat = distinct.columns < grid.width && shown.amin != shown.amax;
  const bool rows_repeat = distinct.rows < grid.height && shown.bmin != shown.bmax;
  if (!columns_repeat && !rows_repeat) return;
  // The same test as above for another size in pixels, again on its samples.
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
    // For 640x480, width 100 gives height 75. For 1000x10, width 1 rounds to height 0, which is
    // raised to 1.
    const auto height = static_cast<std::uint32_t>(
        std::llround(static_cast<double>(width) * size.height / size.width));
    return PictureSize{width, std::max(1u, height)};
  };
  // `bad` is known to repeat, or the function would have returned. `good` is only assumed, and is
  // tested after the search.
  std::uint32_t good = 1, bad = size.width;
  while (bad - good > 1) {
    const std::uint32_t middle = good + (bad - good) / 2;
    (repeats(of_width(middle)) ? bad : good) = middle;
  }
  // The limit moves with `good`: from 100 it tries up to 116, and if 110 is free of repeats it
  // goes on to 126.
  for (std::uint32_t width = good + 1; width < size.width && width <= good + 16; ++width) {
    if (!repeats(of_width(width))) good = width;
  }
  PictureSize best = of_width(good);
  // Catches the case where even the smallest width tried repeats.
  if (repeats(best)) best = {1, 1};
  const char* of = supersample > 1 ? "sample " : "";
  std::fprintf(stderr,
               "lyapunov-export: the single-precision rates repeat at %ux%u: %u of %u %scolumns "
               "and %u of %u %srows are distinct; %ux%u is the largest size of this shape "
               "without repeats\n",
               size.width, size.height, distinct.columns, grid.width, of, distinct.rows,
               grid.height, of, best.width, best.height);
}

// Empty when no bar is shown. Otherwise the sink refers to the bar, so it must not outlive it.
WorkDoneSink work_done_for(ProgressBar& progress) {
  if (!progress.shown()) return {};
  return [&progress](double share) { progress.work_done(share); };
}

int end_output(OutputFile& output, bool written,
               const std::optional<platform::FileFailure>& writer_failure,
               const std::string& file_name) {
  if (!written) {
    output.abandon();
    // The writer may have no failure to tell of when the rows stopped for another reason; the
    // message then still names the file.
    platform::FileFailure failure = writer_failure.value_or(platform::FileFailure{});
    failure.file = file_name;
    return fail(platform::kExportOutput, failure);
  }
  // The commit can fail too, so success is reported only after it.
  if (const auto failure = output.commit()) return fail(platform::kExportOutput, *failure);
  return platform::kExportWritten;
}

bool write_png_rows(OutputFile& output, PictureSize size, const std::vector<PngText>& texts,
                    const RowProducer& produce,
                    std::optional<platform::FileFailure>& writer_failure,
                    const ExportTelling& telling) {
  PngWriter png(output.file());
  ProgressBar progress(size.height, platform::run_clock(), "row", telling.progress);
  // Returning false tells the producer to stop; a row counts as done only once it is written.
  const RowSink take_row = [&](const std::uint8_t* rgb) {
    if (!png.write_row(rgb)) return false;
    progress.row_done();
    return true;
  };
  bool written = png.start(size.width, size.height, texts);
  // Each step runs only if the one before succeeded, so a picture cut short is never finished as a
  // PNG.
  written = written && produce(take_row, work_done_for(progress));
  written = written && png.finish();
  progress.finish();
  writer_failure = png.failure();
  return written;
}

// `exit_code` is set only when no plan is returned, and the message has been printed by then.
std::optional<ColourPlan> find_colour_plan(const ColourRequest& request, int& exit_code) {
  ColourPlanFound found = ColourPlan::find(request, platform::file_system());
  if (auto* failure = std::get_if<platform::FileFailure>(&found)) {
    exit_code = fail(platform::kExportJobFile, *failure);
    return std::nullopt;
  }
  return std::get<ColourPlan>(std::move(found));
}

int colour_computed_rows(ExponentRows& rows, std::uint32_t n, ColourPlan& plan,
                         std::vector<PngText> texts, const std::string& rows_name,
                         int read_exit_code, OutputFile& output, const std::string& output_name,
                         const ExportTelling& telling) {
  ExponentSurvey survey(plan.survey_kind());
  if (plan.needs_survey()) {
    // The survey has to see the rows before the colouring is made from it.
    if (auto failure = survey_rows(rows, survey)) {
      output.abandon();
      failure->file = rows_name;
      return fail(read_exit_code, *failure);
    }
  }
  const ExponentColouring colouring = plan.colouring(&survey);
  // These have to join before write_png_rows, which hands the texts to the writer ahead of the
  // first row.
  for (PngText& text : plan.texts()) texts.push_back(std::move(text));
  // A few far outliers can leave nearly all of a picture in one colour: say what was used.
  const std::optional<ExponentRange> range = plan.range_from_picture();
  if (range && telling.notices) {
    std::fprintf(stderr,
                 "lyapunov-export: the palette spans the picture's exponents %s to %s; "
                 "--range LO:HI or --equalize spreads it otherwise\n",
                 shortest_text(range->low).c_str(), shortest_text(range->high).c_str());
  }
  // The rows hold n samples a pixel along each axis: 1280x960 with n = 2 makes a 640x480 picture.
  const PictureSize size{rows.width() / n, rows.height() / n};
  ColourPassEnd end;
  std::optional<platform::FileFailure> writer_failure;
  const bool written = write_png_rows(
      output, size, texts,
      [&](const RowSink& take_row, const WorkDoneSink&) {
        end = colour_rows(rows, n, colouring, take_row);
        return end.completed;
      },
      writer_failure, telling);
  // `written` is false for a failed read as well, so this is tested first: a read failure has its
  // own file name and exit code.
  if (end.read_failure) {
    output.abandon();
    end.read_failure->file = rows_name;
    return fail(read_exit_code, *end.read_failure);
  }
  return end_output(output, written, writer_failure, output_name);
}

int render_in_colour(const ExportOptions& options, PictureSize size, const FractalParams& shown,
                     std::vector<PngText> texts, const ExportTelling& telling) {
  int exit_code = 0;
  // Found before the output is created, so a palette that cannot be used leaves no output to
  // abandon.
  std::optional<ColourPlan> plan = find_colour_plan(options.colour, exit_code);
  if (!plan) return exit_code;
  OutputFile output;
  if (const auto failure = output.create(options.output)) {
    return fail(platform::kExportOutput, *failure);
  }
  const unsigned n = options.supersample;
  if (telling.notices) tell_if_rates_repeat(shown, size, n);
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
        writer_failure, telling);
    return end_output(output, written, writer_failure, options.output);
  }
  platform::ScratchFile scratch;
  // The scratch file goes into the output's own directory, and failing to make it counts as an
  // output failure.
  if (auto failure = scratch.create(std::string(platform::directory_part(options.output)))) {
    output.abandon();
    return fail(platform::kExportOutput, *failure);
  }
  // One exponent is kept per sample, not per pixel; colour_computed_rows gets n to bring them back
  // to pixels.
  const PictureSize samples{size.width * n, size.height * n};
  ScratchRows rows(scratch, samples.width);
  std::optional<platform::FileFailure> scratch_failure;
  {
    // The block ends this bar's life before write_png_rows starts its own.
    ProgressBar progress(samples.height, platform::run_clock(), "row", telling.progress);
    const ExponentRowSink keep_row = [&](const float* exponents) {
      // The failure is kept outside the sink, which can only answer false to stop the render.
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
  // A failure to read the scratch file back also ends with the output's exit code, as no input of
  // the user's is at fault.
  return colour_computed_rows(rows, n, *plan, std::move(texts),
                              "the scratch file beside " + options.output, platform::kExportOutput,
                              output, options.output, telling);
}
