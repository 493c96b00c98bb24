// The job's picture file as lyapunov itself would show it: painted onto an emulated display card
// of the export's own by the program's PCX reader, and read back a row at a time.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::uint32_t kPictureFileWidth = 640;
inline constexpr std::uint32_t kPictureFileHeight = 480;

// False, with a message naming the file and the reason, when the file cannot be opened.
bool load_picture_file(const std::string& path, std::string& error);
// Row y of the loaded picture: 640 pixels of red, green, blue.
void picture_file_row(std::uint32_t y, std::uint8_t* rgb);
