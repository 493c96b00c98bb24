/*
 * Builds the texts that identify a movie frame and checks a PNG against them, so that a later run
 * can tell a finished frame from one still to render. The order in which the texts are appended is
 * part of the match.
 */
#include "export/movie_frames.h"

#include <algorithm>

#include "export/picture_shape.h"
#include "export/png_reader.h"
#include "export/png_texts.h"

std::vector<PngText> frame_texts(const ExportOptions& options, const MoviePath& path,
                                 std::uint32_t frame) {
  const FractalParams job = path.frame(frame);
  const FractalParams shown = shown_job(job, *options.size, options.fit);
  std::vector<PngText> texts = png_texts(job, options, shown);
  texts.push_back({"source", "movie frame " + std::to_string(frame) + " of " +
                                 std::to_string(path.frames()) + ", rendered afresh"});
  return texts;
}

std::vector<PngText> with_colour_texts(std::vector<PngText> texts, const ColourPlan& plan) {
  for (PngText& text : plan.texts()) texts.push_back(std::move(text));
  return texts;
}

bool file_holds_texts(const std::string& name, const std::vector<PngText>& expected) {
  // Read to its end: a file cut short (a copy that stopped) has all its texts.
  PngReader png;
  if (!png.open(name)) return false;
  std::vector<std::uint8_t> row(std::size_t{3} * png.width());
  for (std::uint32_t y = 0; y < png.height(); ++y) {
    if (!png.read_row(row.data())) return false;
  }
  std::optional<std::vector<PngText>> found = png.texts();
  const bool range_expected = std::any_of(expected.begin(), expected.end(),
                                          [](const PngText& text) { return text.key == "range"; });
  if (!range_expected) {
    // A file with source and range then matches an expected source alone; when a range is
    // expected, the file's stays and its value must agree.
    std::erase_if(*found, [](const PngText& text) { return text.key == "range"; });
  }
  // Order and number count too: one text more or less means the frame is not there, and it is
  // rendered again.
  return std::equal(
      found->begin(), found->end(), expected.begin(), expected.end(),
      [](const PngText& a, const PngText& b) { return a.key == b.key && a.value == b.value; });
}
