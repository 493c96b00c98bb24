// The text chunks of an exported picture: the program, the job's parameters, and either the
// scan position of the picture file or the size and sampling of a fresh render.
#pragma once

#include <vector>

#include "export/export_options.h"
#include "export/png_writer.h"
#include "record/fractal_params.h"

// Without a size: the picture file's chunks, with the scan position.
std::vector<PngText> png_texts(const FractalParams& params, const ExportOptions& options);
