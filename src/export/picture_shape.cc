#include "export/picture_shape.h"

#include <cstdint>

#include "record/picture_size.h"

FractalParams job_in_shape_of(const FractalParams& job, PictureSize size) {
  // The two shapes compared in whole numbers, 480 width against 640 height, so that a size of
  // the job's own shape is known exactly and keeps its bounds untouched.
  const std::uint64_t wide = std::uint64_t{kPictureHeight} * size.width;
  const std::uint64_t high = std::uint64_t{kPictureWidth} * size.height;
  FractalParams shown = job;
  if (wide > high) {
    // The width becomes (amax - amin) wide / high; half of what it gains goes on either side.
    const long double margin = (job.amax - job.amin) * static_cast<long double>(wide - high) /
                               static_cast<long double>(2 * high);
    shown.amin = job.amin - margin;
    shown.amax = job.amax + margin;
  } else if (high > wide) {
    const long double margin = (job.bmax - job.bmin) * static_cast<long double>(high - wide) /
                               static_cast<long double>(2 * wide);
    shown.bmin = job.bmin - margin;
    shown.bmax = job.bmax + margin;
  }
  return shown;
}

FractalParams shown_job(const FractalParams& job, PictureSize size, PictureFit fit) {
  return fit == PictureFit::kStretch ? job : job_in_shape_of(job, size);
}
