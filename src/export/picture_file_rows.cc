/*
 * Decodes a picture file by having pcx_load paint it on an emulated card, from which row() reads
 * packed RGB. load() must succeed first: it makes the card, hands its address to the display code
 * and sets the mode.
 */
#include "export/picture_file_rows.h"

#include <cassert>

#include "pcx/pcx.h"
#include "platform/card/video_bios.h"
#include "platform/os/files.h"
#include "vesa/vesa.h"

PictureFileRows::~PictureFileRows() {
  // Members are destroyed after this body, so the display code drops its pointer while the card
  // still exists.
  if (card_) platform::set_video_bios(nullptr);
}

std::optional<platform::FileFailure> PictureFileRows::load(const std::string& path) {
  // The reader paints nothing from a file it cannot open; the export says so instead.
  platform::FileSystem& files = platform::file_system();
  if (files.directory_exists(path)) {
    return platform::FileFailure{path, "cannot open", "Is a directory"};
  }
  if (!files.open(path, platform::OpenMode::read)) {
    return platform::failure_of_latest_operation(path, "cannot open");
  }
  card_.emplace(platform::CardSettings{});
  platform::set_video_bios(&*card_);
  // Not the file's fault, so told without its name.
  if (!vesa_init(kMode640x480TrueColour)) {
    return platform::FileFailure{"", "the emulated display card cannot set its mode", ""};
  }
  // The corners are inclusive, hence the - 1.
  pcx_load(0, 0, kPictureFileWidth - 1, kPictureFileHeight - 1, path);
  return std::nullopt;
}

void PictureFileRows::row(std::uint32_t y, std::uint8_t* rgb) const {
  assert(card_);
  std::uint8_t bytes[3 * kPictureFileWidth];
  vesa_get_row_bytes(static_cast<std::int32_t>(y), 0, kPictureFileWidth - 1, bytes);
  std::uint8_t red[kPictureFileWidth], green[kPictureFileWidth], blue[kPictureFileWidth];
  vesa_bytes_to_planes(bytes, kPictureFileWidth, red, green, blue);
  // The planes are interleaved into rgb, which needs room for 3 * 640 = 1920 bytes.
  for (std::uint32_t x = 0; x < kPictureFileWidth; ++x) {
    rgb[3 * x] = red[x];
    rgb[3 * x + 1] = green[x];
    rgb[3 * x + 2] = blue[x];
  }
}
