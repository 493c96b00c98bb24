// The text chunks of an exported picture: the program, the job's parameters, and either the
// scan position of the picture file or how a fresh render was made and what it shows.
#pragma once

#include <string>
#include <vector>

#include "export/export_options.h"
#include "export/png_writer.h"
#include "record/fractal_params.h"

// Without a size: the picture file's chunks, with the scan position. With one: its size,
// sampling and fit, and the rectangle of `shown`, the job as the render showed it, which is
// more than the job's own at a size of another shape.
std::vector<PngText> png_texts(const FractalParams& params, const ExportOptions& options,
                               const FractalParams& shown);

// An exponent map's attributes (their names without the prefix): the job's nine values, the
// size, the fit, the rectangle rendered and the program's version.
std::vector<PngText> exponent_map_texts(const FractalParams& params, PictureSize size,
                                        PictureFit fit, const FractalParams& shown);
// A PNG made from an exponent map: its source, and the map's texts as a fresh render's.
std::vector<PngText> recoloured_png_texts(const std::string& map_name,
                                          const std::vector<PngText>& map_texts);
