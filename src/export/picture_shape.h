// The rectangle of the plane a fresh render shows at a size of another shape than the job's
// 640 x 480 picture.
#pragma once

#include "export/export_options.h"
#include "record/fractal_params.h"

// The job with its rectangle widened (a size wider than 4:3) or heightened (taller) about its
// centre, so that a pixel covers a rectangle of the plane of the same shape as in the job's own
// picture and the job's rectangle fits inside, centred. At a size of the 4:3 shape the job is
// returned as it is, bit for bit. The bounds are computed in extended precision, as the views
// of a job are.
FractalParams job_in_shape_of(const FractalParams& job, PictureSize size);

// What a fresh render at `size` shows: job_in_shape_of, or with PictureFit::kStretch the job's
// own rectangle stretched over the whole picture.
FractalParams shown_job(const FractalParams& job, PictureSize size, PictureFit fit);
