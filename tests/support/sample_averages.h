// What the terminal view should show, worked out apart from its code: a picture drawn in
// `columns` x `sample_rows` samples, each the average colour of the pixels under it, rounded to
// nearest. A pixel at x belongs to the sample ceil((x + 1) * count / size) - 1: the last sample
// whose share of the side begins at or before it.
#pragma once

#include <vector>

#include "support/terminal_screen.h"

namespace testing_support {

template <typename PixelAt>
std::vector<CellColour> sample_averages(int width, int height, int columns, int sample_rows,
                                        PixelAt pixel_at) {
  struct Sum {
    long red = 0, green = 0, blue = 0, count = 0;
  };
  std::vector<Sum> sums(static_cast<std::size_t>(columns * sample_rows));
  const auto sample_of = [](int position, int count, int size) {
    return static_cast<int>((static_cast<long>(position + 1) * count + size - 1) / size) - 1;
  };
  for (int y = 0; y < height; ++y) {
    const int row = sample_of(y, sample_rows, height);
    for (int x = 0; x < width; ++x) {
      Sum& sum = sums[static_cast<std::size_t>(row * columns + sample_of(x, columns, width))];
      const CellColour colour = pixel_at(x, y);
      sum.red += colour.red;
      sum.green += colour.green;
      sum.blue += colour.blue;
      ++sum.count;
    }
  }
  std::vector<CellColour> averages;
  for (const Sum& sum : sums) {
    const auto average = [&](long total) {
      return static_cast<int>((total + sum.count / 2) / sum.count);
    };
    averages.push_back({average(sum.red), average(sum.green), average(sum.blue)});
  }
  return averages;
}

}  // namespace testing_support
