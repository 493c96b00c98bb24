// The picture file: a 24-bit, three-plane, run-length encoded PCX image of a screen rectangle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/file_failure.h"

// Both take the rectangle (x1, y1)-(x2, y2), corners inclusive, with x1 <= x2 < 1024 and
// y1 <= y2.

// Reads and marks the whole rectangle whatever becomes of the file; returns, naming the file,
// why not all of it reached the disk, and nothing when it did.
std::optional<platform::FileFailure> pcx_save(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
                                              std::uint16_t y2, const std::string& path);
// Paints whatever it finds; returns, naming the file, why the picture painted may not be the one
// saved: the file cannot be opened, or its header gives another size. Nothing when neither.
std::optional<platform::FileFailure> pcx_load(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
                                              std::uint16_t y2, const std::string& path);

// Coding ahead. While the scan waits for its next row, the rows it has finished (all those above
// the row it is on) can be read back and coded, so that a save of whole rows only has to check
// them against the screen: a row that shows anything else by then is coded afresh, and the file
// is always that of the screen at the time of the save. pcx_code_row_ahead codes the next row
// not coded yet if it lies above finished_rows, and tells whether it did.
void pcx_forget_rows_ahead();
bool pcx_code_row_ahead(std::uint16_t finished_rows);
