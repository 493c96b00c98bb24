// lyapunov-export --movie: a zoom movie through keyframe jobs, every frame a fresh render as
// lyapunov-export JOB --size writes it, as PNG frames or a video made from them.
#pragma once

#include "export/export_options.h"

// Renders the frames of options.frame_range (all by default) that are not there already with
// their texts, then makes the video when one is asked for and all its frames are there; the
// exit code as the export's. A video that is there already with this movie's frames is left as
// it is; with `skipped`, *skipped says whether nothing was left to do.
int export_movie(const ExportOptions& options, bool* skipped = nullptr);
