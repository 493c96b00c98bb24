#include "platform/card/video_bios.h"

#include "platform/card/emulated_card.h"

namespace platform {
namespace {

VideoBios* replacement_bios = nullptr;

}  // namespace

VideoBios& video_bios() {
  return replacement_bios != nullptr ? *replacement_bios : emulated_card();
}

void set_video_bios(VideoBios* replacement) { replacement_bios = replacement; }

}  // namespace platform
