// The job's picture file as lyapunov itself would show it: painted onto an emulated display card
// of the export's own by the program's PCX reader, and read back a row at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/scan_geometry.h"
#include "platform/card/emulated_card.h"
#include "platform/os/file_failure.h"

inline constexpr std::uint32_t kPictureFileWidth = kPictureWidth;
inline constexpr std::uint32_t kPictureFileHeight = kPictureHeight;

class PictureFileRows {
 public:
  PictureFileRows() = default;
  // The display code is let go of the card, which goes with this.
  ~PictureFileRows();
  // The display code holds on to the card: it stays where it is.
  PictureFileRows(const PictureFileRows&) = delete;
  PictureFileRows& operator=(const PictureFileRows&) = delete;

  // The failure, naming the file, when the file cannot be opened; nothing once it is loaded.
  std::optional<platform::FileFailure> load(const std::string& path);
  // Row y of the loaded picture: 640 pixels of red, green, blue.
  void row(std::uint32_t y, std::uint8_t* rgb) const;

 private:
  // A card with the default settings, whatever LYAPUNOV_VBE asks of lyapunov's display; made
  // only for a file that opens.
  std::optional<platform::EmulatedCard> card_;
};
