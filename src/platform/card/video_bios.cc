#include "platform/card/video_bios.h"

#include "platform/card/emulated_card.h"

namespace platform {
namespace {

// A test's BIOS in place of the card. File-scope because the display code reaches the video
// BIOS as a program reaches interrupt 10h, through video_bios(), with nothing to pass it.
VideoBios* replacement_bios = nullptr;

}  // namespace

VideoBios& video_bios() {
  return replacement_bios != nullptr ? *replacement_bios : emulated_card();
}

void set_video_bios(VideoBios* replacement) { replacement_bios = replacement; }

}  // namespace platform
