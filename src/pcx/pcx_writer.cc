// The PCX writer: a screen rectangle read back from the display, stored as three run-length
// encoded plane rows (red, green, blue) per screen row.
#include <array>
#include <string>

#include "pcx/pcx.h"
#include "pcx/pcx_header.h"
#include "pcx/pcx_plane_coder.h"
#include "pcx/pcx_rows_ahead.h"
#include "pcx/pcx_stream.h"
#include "platform/files.h"
#include "vesa/vesa.h"

namespace {

constexpr std::uint8_t kRowMarkGrey = 250;

// One screen row, plane by plane (red, green, blue), indexed by the absolute column.
std::array<std::array<std::uint8_t, kPlaneRowBytes>, 3> line_planes;
// One screen row as display memory holds it, three bytes a pixel.
std::array<std::uint8_t, 3 * kPlaneRowBytes> row_pixels;

bool save_succeeded = false;
std::string save_error;

}  // namespace

void pcx_save(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              const std::string& path) {
  pcx_take_buffer();
  pcx_clear_write_failure();
  pcx_file = platform::file_system().create(path);
  if (!pcx_file) pcx_note_write_failure("cannot create");

  const auto header = pcx_header_bytes(pcx_header_for(x1, y1, x2, y2));
  pcx_write_to_file(header.data(), header.size());
  pcx_pos = 1;

  const std::size_t width = x2 >= x1 ? std::size_t{x2} - x1 + 1 : 0;
  const bool whole_rows = x1 == 0 && x2 == kRowAheadWidth - 1;
  // Even when the file is lost the whole rectangle is read and marked, as the user expects.
  for (unsigned y = y1; y <= y2; ++y) {
    const auto row = static_cast<std::int32_t>(y);
    vesa_get_row_bytes(row, x1, x2, row_pixels.data());
    // A whole row coded ahead that the screen still shows needs no coding, nor sorting into
    // planes.
    const std::uint8_t* coded = nullptr;
    std::size_t coded_count = 0;
    if (whole_rows &&
        pcx_coded_ahead(static_cast<std::uint16_t>(y), row_pixels.data(), coded, coded_count)) {
      pcx_put_coded(coded, coded_count);
    } else {
      vesa_bytes_to_planes(row_pixels.data(), width, &line_planes[0][x1], &line_planes[1][x1],
                           &line_planes[2][x1]);
      for (const auto& plane : line_planes) pcx_code_plane_row(&plane[x1], width);
    }
    // The row is encoded already, so the mark shows progress without reaching the file.
    vesa_put_pixel(x1, row, kRowMarkGrey, kRowMarkGrey, kRowMarkGrey);
  }

  pcx_write_out();
  pcx_finish_file();
  pcx_return_buffer();

  save_succeeded = pcx_write_failure().empty();
  save_error = save_succeeded ? std::string() : path + ": " + pcx_write_failure();
}

bool pcx_save_succeeded() { return save_succeeded; }
const std::string& pcx_save_error() { return save_error; }
