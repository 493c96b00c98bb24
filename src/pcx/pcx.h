// The picture file: a 24-bit, three-plane, run-length encoded PCX image of a screen rectangle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/file_failure.h"

class PcxRowsAhead;

// Both take the rectangle (x1, y1)-(x2, y2), corners inclusive, with x1 <= x2 < 1024 and
// y1 <= y2.

// Reads and marks the whole rectangle whatever becomes of the file; returns, naming the file,
// why not all of it reached the disk, and nothing when it did. A save of whole rows takes the
// rows that rows_ahead (when given) coded and the screen still shows as they are; the file is
// the same with them or without (pcx_rows_ahead.h).
std::optional<platform::FileFailure> pcx_save(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
                                              std::uint16_t y2, const std::string& path,
                                              const PcxRowsAhead* rows_ahead = nullptr);
// Paints whatever it finds; returns, naming the file, why the picture painted may not be the one
// saved: the file cannot be opened, or its header gives another size. Nothing when neither.
std::optional<platform::FileFailure> pcx_load(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2,
                                              std::uint16_t y2, const std::string& path);
