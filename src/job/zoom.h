// Exploring: a view of part of a picture, or of more around it, made a job of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/view/pointer_request.h"
#include "record/fractal_params.h"

// A rectangle of pixels, both corners inclusive, in any order: the frame the pointer drags.
using PixelFrame = platform::PointerFrame;

// The smallest frame that makes a new view: 4 x 3 pixels.
inline constexpr int kSmallestZoomWidth = 4;
inline constexpr int kSmallestZoomHeight = 3;
bool frame_is_big_enough(const PixelFrame& frame);

// The frame kept at the picture's 4:3 shape, the width deciding: the height follows the width
// from the corner where the drag began (x1, y1) towards the other corner, and stays on the
// picture. With `free_shape` the frame is returned as it is, only held to the picture.
PixelFrame shaped_frame(const PixelFrame& drag, bool free_shape);

// The job of the frame's pixels: the same sequence, start value and iterations, the scan at its
// start, and the bounds of the pixels' area, computed in extended precision:
//   amin + x1 (amax - amin) / 640 .. amin + (x2 + 1) (amax - amin) / 640,
//   bmax - (y2 + 1) (bmax - bmin) / 480 .. bmax - y1 (bmax - bmin) / 480.
FractalParams zoomed_in(const FractalParams& job, const PixelFrame& frame);

// The job of a rectangle twice as wide and twice as high as the job's, centred on the middle of
// the pixel (x, y).
FractalParams zoomed_out(const FractalParams& job, int x, int y);

// The wheel: the job of a rectangle half as wide and high (in) or twice (out), placed so that
// the point of the pixel (x, y), a = amin + x (amax - amin) / 640 and b = bmax - y (bmax - bmin)
// / 480, is the point of that pixel in the new view too. Computed in extended precision.
enum class WheelTurn { kIn, kOut };
FractalParams zoomed_about(const FractalParams& job, int x, int y, WheelTurn turn);

// The point of the pixel (x, y) as the views show it under the pointer: "a 3.4125 b 3.8750",
// each with as many decimals as tell the pixel from its neighbours, and at least four.
std::string point_readout(const FractalParams& job, int x, int y);

// The name of the next view: `base_name` with -1 appended, or -2, -3, ... when a job of that name
// has a parameter file already. The views of one run are all named under its first job's name
// (sample-1, sample-2 from a view of sample-1). Nothing when the name would be too long for the
// file layer.
std::optional<std::string> next_view_name(const std::string& base_name);
