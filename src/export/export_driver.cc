#include "export/export_driver.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/exponent_colour.h"
#include "engine/fast/thread_count.h"
#include "export/exponent_map.h"
#include "export/export_options.h"
#include "export/fresh_render.h"
#include "export/output_file.h"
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

// How a map's exponent becomes a pixel's colour; the program's own colours unless another is
// handed in.
using ExponentColouring = std::function<PixelColour(float exponent)>;

// The colour of the exponent, black where the scan writes no pixel, as the fresh render has it.
PixelColour program_colour(float exponent) {
  PixelColour colour;
  colour_of_exponent(exponent, colour);
  return colour;
}

// The exponents of a fresh render of the job, row by row into an exponent map.
int write_exponent_map(const ExportOptions& options, const FractalParams& params) {
  const PictureSize size =
      options.size.value_or(PictureSize{kPictureFileWidth, kPictureFileHeight});
  const FractalParams shown = shown_job(params, size, options.fit);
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

// The PNG of an exponent map, coloured pixel by pixel; with program_colour, as the fresh render
// colours them.
int recolour_exponent_map(const ExportOptions& options, const ExponentColouring& colour) {
  ExponentMapReader map;
  if (auto failure = map.open_file(options.exponent_map)) {
    failure->file = options.exponent_map;
    return fail(platform::kExportJobFile, *failure);
  }
  if (platform::names_same_file(options.output, options.exponent_map) ||
      platform::names_same_file(options.output + ".new", options.exponent_map)) {
    return fail(platform::kExportMalformedCommandLine,
                {options.output, "is the exponent map itself", ""});
  }
  const PictureSize size = map.size();
  OutputFile output;
  if (const auto failure = output.create(options.output)) {
    return fail(platform::kExportOutput, *failure);
  }
  PngWriter png(output.file());
  ProgressBar progress(size.height, platform::run_clock());
  std::vector<float> exponents(size.width);
  std::vector<std::uint8_t> rgb(std::size_t{3} * size.width);
  bool written =
      png.start(size.width, size.height, recoloured_png_texts(options.exponent_map, map.texts()));
  for (std::uint32_t y = 0; written && y < size.height; ++y) {
    if (auto failure = map.read_row(y, exponents.data())) {
      progress.finish();
      output.abandon();
      failure->file = options.exponent_map;
      return fail(platform::kExportJobFile, *failure);
    }
    for (std::uint32_t x = 0; x < size.width; ++x) {
      const PixelColour pixel = colour(exponents[x]);
      rgb[3 * std::size_t{x}] = pixel.red;
      rgb[3 * std::size_t{x} + 1] = pixel.green;
      rgb[3 * std::size_t{x} + 2] = pixel.blue;
    }
    written = png.write_row(rgb.data());
    progress.row_done();
  }
  written = written && png.finish();
  progress.finish();
  return end_output(output, written, png.failure(), options.output);
}

}  // namespace

int run_export(int argument_count, const char* const* arguments) {
  const ParsedCommandLine parsed = parse_export_options(argument_count, arguments);
  if (!parsed.options) return parsed.exit_code;
  // A suspend stops the export as before, and its time is left out of the time left.
  platform::install_suspend_handlers();
  const ExportOptions& options = *parsed.options;
  if (options.mode == ExportMode::kRecolour) return recolour_exponent_map(options, program_colour);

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
  // A fresh render needs only the parameters; the picture file is read only to be exported.
  PictureFileRows picture;
  if (!options.size) {
    if (const auto failure = picture.load(names.picture_file)) {
      return fail(platform::kExportJobFile, *failure);
    }
  }
  const PictureSize size =
      options.size.value_or(PictureSize{kPictureFileWidth, kPictureFileHeight});
  const FractalParams shown = shown_job(params, size, options.fit);

  OutputFile output;
  if (const auto failure = output.create(options.output))
    return fail(platform::kExportOutput, *failure);
  PngWriter png(output.file());
  ProgressBar progress(size.height, platform::run_clock());
  const RowSink take_row = [&](const std::uint8_t* rgb) {
    if (!png.write_row(rgb)) return false;
    progress.row_done();
    return true;
  };
  bool written = png.start(size.width, size.height, png_texts(params, options, shown));
  if (written && options.size) {
    written = render_fresh(shown, size, options.supersample, fast::worker_thread_count(), take_row,
                           kDefaultRowStoreBytes, work_done_for(progress));
  } else if (written) {
    written = write_picture_file_rows(picture, take_row);
  }
  written = written && png.finish();
  progress.finish();
  const int exit_code = end_output(output, written, png.failure(), options.output);
  if (exit_code == platform::kExportWritten && !options.size)
    tell_if_unfinished(options.job_name, params);
  return exit_code;
}
