// The picture file: a 24-bit, three-plane, run-length encoded PCX image of a screen rectangle.
#pragma once

#include <cstdint>
#include <string>

void pcx_save(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              const std::string& path);
void pcx_load(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              const std::string& path);

// pcx_save itself reports nothing; the driver asks afterwards whether the whole file reached
// the disk, and why not.
bool pcx_save_succeeded();
const std::string& pcx_save_error();
