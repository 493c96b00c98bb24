// The job's picture file as lyapunov itself would show it: painted onto an emulated display card
// of the export's own by the program's PCX reader, and read back a row at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/scan_geometry.h"
#include "platform/os/file_failure.h"

inline constexpr std::uint32_t kPictureFileWidth = kPictureWidth;
inline constexpr std::uint32_t kPictureFileHeight = kPictureHeight;

// The failure, naming the file, when the file cannot be opened; nothing once it is loaded.
std::optional<platform::FileFailure> load_picture_file(const std::string& path);
// Row y of the loaded picture: 640 pixels of red, green, blue.
void picture_file_row(std::uint32_t y, std::uint8_t* rgb);
