// One frame of a movie as a file: its job, its texts, and whether a file already holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/colour_plan.h"
#include "export/export_options.h"
#include "export/movie_path.h"
#include "export/png_writer.h"

// The texts of a frame's PNG that come before the colours' (render_in_colour adds those): as
// lyapunov-export JOB --size gives them for the frame's job, and the frame's number.
std::vector<PngText> frame_texts(const ExportOptions& options, const MoviePath& path,
                                 std::uint32_t frame);
// The texts with the colours' own after them, as far as they are known before the render
// (colour_plan.h): what a file that holds the picture already has.
std::vector<PngText> with_colour_texts(std::vector<PngText> texts, const ColourPlan& plan);

// Whether the file at `name` is a whole PNG whose texts are `expected`: the frame made by the
// same program from the same values. A range taken from the picture (absent from expected) is the
// pixels' own and so decided by the rest.
bool file_holds_texts(const std::string& name, const std::vector<PngText>& expected);
