// The run-length coder of one plane row: the runs of equal bytes handed to a stream's put_byte in
// order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pcx/pcx_stream.h"

// The longest plane row the coder takes.
inline constexpr std::size_t kPlaneRowBytes = 1024;

// Codes bytes[0..count) by itself: no run reaches into the next plane row. A run ends at a
// different byte, at 63 bytes or at the row's end; so a stretch of equal bytes is handed over
// as runs of 63 and what is left. The stretches are found from a mask of the places where the
// bytes change, which takes no branch per byte.
void pcx_code_plane_row(PcxStream& stream, const std::uint8_t* bytes, std::size_t count);
