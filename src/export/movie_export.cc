/*
 * Turns keyframe jobs into numbered PNG frames and, when the output names a video container, into
 * one video. The request is checked first, then the keyframes become a path that yields the job of
 * each frame number. The texts expected in a frame's PNG tell which frames are already on disk, so
 * a run that was stopped or split into ranges carries on from the files. One loop in frame order
 * renders what is missing and feeds the video, which is finished only once complete.
 */
#include "export/movie_export.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "export/frame_pattern.h"
#include "export/fresh_picture.h"
#include "export/movie_frames.h"
#include "export/movie_path.h"
#include "export/movie_video.h"
#include "export/picture_file_rows.h"
#include "export/picture_shape.h"
#include "export/progress_bar.h"
#include "job_files/job_files.h"
#include "param_file/param_file.h"
#include "platform/os/clock.h"
#include "platform/os/exit_codes.h"

namespace {

// The keyframe's values: given inline, or read from its parameter file as lyapunov reads it.
std::optional<FractalParams> load_keyframe(const JobReference& keyframe, int& exit_code) {
  if (keyframe.values) return keyframe.values;
  JobFileNames names;
  if (const auto failure = find_job_files(keyframe.name, names)) {
    exit_code = fail(platform::kExportJobFile, *failure);
    return std::nullopt;
  }
  FractalParams params;
  platform::FileFailure load_failure;
  if (load_params(names.parameter_file, params, &load_failure) != 0) {
    exit_code = fail(platform::kExportJobFile, load_failure);
    return std::nullopt;
  }
  return params;
}

// The letters choose a or b alike in either case.
bool same_sequence(const std::string& x, const std::string& y) {
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // A letter that is neither A nor a counts as b, so AbB equals aBb.
    if ((x[i] == 'A' || x[i] == 'a') != (y[i] == 'A' || y[i] == 'a')) return false;
  }
  return true;
}

// A movie moves through the plane with one sequence and one iteration count: the keyframes
// that differ in them, named.
std::optional<std::string> keyframes_that_differ(const std::vector<JobReference>& references,
                                                 const std::vector<FractalParams>& keyframes) {
  // Comparing each keyframe with the first is enough for all to agree, and a single keyframe
  // passes. Both lists must be in the same order, as i picks the label as well as the values.
  for (std::size_t i = 1; i < keyframes.size(); ++i) {
    const FractalParams& first = keyframes[0];
    const FractalParams& other = keyframes[i];
    const char* what = !same_sequence(first.sequenz, other.sequenz) ? "sequence"
                       : first.iterations != other.iterations       ? "iteration count"
                                                                    : nullptr;
    if (what == nullptr) continue;
    return "the keyframes " + references[0].label() + " and " + references[i].label() +
           " differ in their " + what + ": a movie keeps the first keyframe's";
  }
  return std::nullopt;
}

}  // namespace

// A failure before the frame loop has ended leaves *skipped as the caller set it.
int export_movie(const ExportOptions& given, bool* skipped) {
  ExportOptions options = given;
  // frame_texts and the render dereference the size, so it is settled here before either runs.
  if (!options.size) options.size = PictureSize{kPictureFileWidth, kPictureFileHeight};
  const std::optional<VideoContainer> container = video_container_of(options.output);
  std::optional<FramePattern> pattern = parse_frame_pattern(options.output);
  if (!container && !pattern) {
    std::fprintf(stderr,
                 "lyapunov-export: --output %s: a PNG pattern with one %%d or %%05d-style number "
                 "(frames/zoom-%%05d.png), or a .mp4, .webm or .mkv video, is needed\n",
                 options.output.c_str());
    return platform::kExportMalformedCommandLine;
  }
  // 641 x 480 is refused here, before a job is loaded; PNG frames may have odd sizes.
  if (container && (options.size->width % 2 != 0 || options.size->height % 2 != 0)) {
    std::fprintf(stderr,
                 "lyapunov-export: --size %ux%u: a video needs an even width and height, as "
                 "its colours are kept for 2 x 2 pixels\n",
                 options.size->width, options.size->height);
    return platform::kExportMalformedCommandLine;
  }
  std::vector<FractalParams> keyframes;
  for (const JobReference& reference : options.keyframes) {
    int exit_code = 0;
    std::optional<FractalParams> keyframe = load_keyframe(reference, exit_code);
    if (!keyframe) return exit_code;
    keyframes.push_back(*keyframe);
  }
  if (const auto differ = keyframes_that_differ(options.keyframes, keyframes)) {
    std::fprintf(stderr, "lyapunov-export: %s\n", differ->c_str());
    return platform::kExportJobFile;
  }
  int exit_code = 0;
  const std::optional<ColourPlan> plan = find_colour_plan(options.colour, exit_code);
  if (!plan) return exit_code;
  const MoviePath path(std::move(keyframes), options.frames);
  // Both ends belong to the range: 100 frames give 0 to 99. The subtraction needs at least one
  // frame.
  const FrameRange range = options.frame_range.value_or(FrameRange{0, options.frames - 1});

  std::optional<MovieVideo> video;
  if (container) {
    // The identity gets the texts of every frame, those outside the range too, as the video covers
    // the whole movie whichever part this run renders.
    std::vector<std::vector<PngText>> all_texts;
    for (std::uint32_t frame = 0; frame < options.frames; ++frame) {
      all_texts.push_back(with_colour_texts(frame_texts(options, path, frame), *plan));
    }
    video.emplace(options, *container, movie_identity(all_texts, options));
    if (video->made_already()) {
      if (skipped != nullptr) *skipped = true;
      return platform::kExportWritten;
    }
    if (const auto failure = video->open_frame_folder()) {
      return fail(platform::kExportOutput, *failure);
    }
    // From here on pattern is dereferenced; for a video it may have been empty until now.
    pattern = video->frame_pattern();
  }
  // The colour texts are added for the comparison; render_in_colour adds them itself, so the
  // render below gets the plain frame_texts.
  const auto frame_is_there = [&](std::uint32_t frame) {
    return file_holds_texts(frame_name(*pattern, frame),
                            with_colour_texts(frame_texts(options, path, frame), *plan));
  };
  // The frames to render: those of the range that no file holds yet.
  std::vector<std::uint32_t> missing;
  for (std::uint32_t frame = range.first; frame <= range.last; ++frame) {
    if (!frame_is_there(frame)) missing.push_back(frame);
  }
  // The video is made in this run when the frames outside the range are there already.
  bool make_video = video.has_value();
  for (std::uint32_t frame = 0; make_video && frame < options.frames; ++frame) {
    // The range is jumped over, as its frames are there or rendered below: with 10 frames and the
    // range 3-5 this checks 0, 1 and 2, sets frame to 5 and goes on with 6 to 9.
    if (frame == range.first)
      frame = range.last;
    else if (!frame_is_there(frame))
      make_video = false;
  }
  ProgressBar progress(static_cast<std::uint32_t>(missing.size()), platform::run_clock(), "frame");
  const ExportTelling quiet{false, false};
  std::size_t next_missing = 0;
  // Frame by frame in order; the video takes each one as soon as it is there.
  const std::uint32_t first = make_video ? 0 : range.first;
  const std::uint32_t last = make_video ? options.frames - 1 : range.last;
  for (std::uint32_t frame = first; frame <= last; ++frame) {
    const std::string name = frame_name(*pattern, frame);
    // missing is in rising order, so one cursor is enough: with 4 and 7 missing, frames 5 and 6 go
    // to the video without a render.
    if (next_missing < missing.size() && missing[next_missing] == frame) {
      ++next_missing;
      ExportOptions frame_options = options;
      frame_options.output = name;
      const FractalParams job = path.frame(frame);
      const int rendered =
          render_in_colour(frame_options, *options.size, shown_job(job, *options.size, options.fit),
                           frame_texts(options, path, frame), quiet);
      if (rendered != platform::kExportWritten) {
        progress.finish();
        return rendered;
      }
      progress.row_done();
    }
    // A refusal with a failure() ends the export; one without it only gives up the video, and the
    // loop still renders the rest of the range.
    if (make_video && !video->take_frame(name, frame)) {
      if (video->failure()) {
        progress.finish();
        return fail(platform::kExportOutput, *video->failure());
      }
      make_video = false;  // a frame that cannot be read is made again by a later run
    }
  }
  progress.finish();
  // A video that gets this far was not made already, so the run does not count as skipped even
  // when no frame was missing.
  if (skipped != nullptr) *skipped = missing.empty() && !video;
  if (!video) return platform::kExportWritten;
  // An incomplete movie still gives kExportWritten, so runs over separate ranges each succeed and
  // the one that finds the others' frames makes the video.
  if (!make_video || !video->complete()) {
    std::fprintf(stderr,
                 "lyapunov-export: frames %u-%u are in %s; the video is made once all %u "
                 "frames are there\n",
                 range.first, range.last, video->frame_folder().c_str(), options.frames);
    return platform::kExportWritten;
  }
  if (const auto failure = video->finish()) return fail(platform::kExportOutput, *failure);
  return platform::kExportWritten;
}
