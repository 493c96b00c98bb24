// The steps every export shares: a failure said and its exit code, the PNG written row by row
// into its staged output and put in place, and a fresh render coloured as asked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/colour_pass.h"
#include "export/colour_plan.h"
#include "export/export_options.h"
#include "export/fresh_render.h"
#include "export/output_file.h"
#include "export/png_writer.h"
#include "export/progress_bar.h"
#include "platform/os/file_failure.h"
#include "record/fractal_params.h"

// What an export says on standard error besides its failures: the progress bar of its rows and
// the notices (rates that repeat, the range taken from the picture). A movie's frames say
// neither, as the movie shows its own progress.
struct ExportTelling {
  bool progress = true;
  bool notices = true;
};

// Says the failure ("lyapunov-export: FILE: what: why") and gives the exit code back.
int fail(int exit_code, const platform::FileFailure& failure);

// The rates are single precision: past a certain size neighbouring columns or rows share their
// rates, and a larger picture adds no detail. Said when it happens, with the largest size of the
// same shape (and samples) that does without.
void tell_if_rates_repeat(const FractalParams& shown, PictureSize size, unsigned supersample);

// The share of the work, worked out only for a bar that shows it.
WorkDoneSink work_done_for(ProgressBar& progress);

// Puts the written file in place, or leaves nothing under its name: a write stops only when the
// writer refused a row or the render did, so the writer knows why.
int end_output(OutputFile& output, bool written,
               const std::optional<platform::FileFailure>& writer_failure,
               const std::string& file_name);

// Rows that produce hands its sink become the PNG in output, with a progress bar fed the share
// of the work done; true when every row is written. The writer's failure, if any, is kept.
using RowProducer = std::function<bool(const RowSink& take_row, const WorkDoneSink& work_done)>;
bool write_png_rows(OutputFile& output, PictureSize size, const std::vector<PngText>& texts,
                    const RowProducer& produce,
                    std::optional<platform::FileFailure>& writer_failure,
                    const ExportTelling& telling = {});

// The plan of the colours asked for, or the exit code after saying why there is none.
std::optional<ColourPlan> find_colour_plan(const ColourRequest& request, int& exit_code);

// The PNG of rows of exponents already computed (n x n samples a pixel), surveyed first when
// the colouring needs them all. A failure to read them ends with read_exit_code.
int colour_computed_rows(ExponentRows& rows, std::uint32_t n, ColourPlan& plan,
                         std::vector<PngText> texts, const std::string& rows_name,
                         int read_exit_code, OutputFile& output, const std::string& output_name,
                         const ExportTelling& telling = {});

// A fresh render of `shown` at `size` into options.output, coloured as options ask. When the
// colouring needs the whole picture's exponents first, they are kept in a scratch file beside
// the output (4 bytes a sample) and coloured from there once the render is done.
int render_in_colour(const ExportOptions& options, PictureSize size, const FractalParams& shown,
                     std::vector<PngText> texts, const ExportTelling& telling = {});
