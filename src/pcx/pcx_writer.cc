// The PCX writer: a screen rectangle read back from the display, stored as three run-length
// encoded plane rows (red, green, blue) per screen row.
#include <array>
#include <cassert>
#include <string>

#include "pcx/pcx.h"
#include "pcx/pcx_header.h"
#include "pcx/pcx_plane_coder.h"
#include "pcx/pcx_rows_ahead.h"
#include "pcx/pcx_stream.h"
#include "platform/os/files.h"
#include "vesa/vesa.h"

namespace {

constexpr std::uint8_t kRowMarkGrey = 250;

}  // namespace

std::optional<platform::FileFailure> pcx_save(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
                                              std::uint16_t y2, const std::string& path,
                                              const PcxRowsAhead* rows_ahead) {
  // The rows are held in lines indexed by the absolute column, 1024 of them.
  assert(x1 <= x2 && x2 < kPlaneRowBytes && y1 <= y2);
  const PcxHeapBuffer buffer;
  PcxStream stream(PcxDirection::kWriting, buffer.data(), platform::file_system().create(path));
  if (!stream.has_file()) stream.note_write_failure("cannot create");

  const auto header = pcx_header_bytes(pcx_header_for(x1, y1, x2, y2));
  stream.write_to_file(header.data(), header.size());

  // One screen row as display memory holds it, three bytes a pixel, and plane by plane (red,
  // green, blue).
  std::array<std::uint8_t, 3 * kPlaneRowBytes> row_pixels;
  std::array<std::array<std::uint8_t, kPlaneRowBytes>, 3> line_planes;
  const std::size_t width = std::size_t{x2} - x1 + 1;
  const bool rows_coded_ahead = rows_ahead != nullptr && x1 == 0 && x2 == kRowAheadWidth - 1;
  // Even when the file is lost the whole rectangle is read and marked, as the user expects.
  for (unsigned y = y1; y <= y2; ++y) {
    const auto row = static_cast<std::int32_t>(y);
    vesa_get_row_bytes(row, x1, x2, row_pixels.data());
    // A whole row coded ahead that the screen still shows needs no coding, nor sorting into
    // planes.
    const std::uint8_t* coded = nullptr;
    std::size_t coded_count = 0;
    if (rows_coded_ahead &&
        rows_ahead->coded(static_cast<std::uint16_t>(y), row_pixels.data(), coded, coded_count)) {
      stream.put_coded(coded, coded_count);
    } else {
      vesa_bytes_to_planes(row_pixels.data(), width, &line_planes[0][x1], &line_planes[1][x1],
                           &line_planes[2][x1]);
      for (const auto& plane : line_planes) pcx_code_plane_row(stream, &plane[x1], width);
    }
    // The row is encoded already, so the mark shows progress without reaching the file.
    vesa_put_pixel(x1, row, kRowMarkGrey, kRowMarkGrey, kRowMarkGrey);
  }

  stream.write_out();
  stream.finish_file();

  std::optional<platform::FileFailure> failure = stream.write_failure();
  if (failure) failure->file = path;
  return failure;
}
