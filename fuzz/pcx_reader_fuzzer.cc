// The picture reader over any bytes, painting through the emulated card in mode 112h.
//
// The first input byte chooses the case; the rest is the picture file:
//   0 or 2:        the whole screen, as a resumed job loads it (mutations seldom make these
//                  values, as a whole screen is slow to paint);
//   bit 0 set:     a rectangle given by the next six bytes (x1 and y1 little-endian, then the
//                  width and height less one), inside a ring of marked pixels that must stay
//                  as they are; when small, a save and reload must paint it the same again;
//   anything else: the top row of the screen, full width;
//   bit 1 set:     the file is read-only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "pcx/pcx.h"
#include "platform/card/emulated_card.h"
#include "support/memory_file_system.h"
#include "vesa/vesa.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Rectangle {
  int x1, y1, x2, y2;
};

struct Colour {
  std::uint8_t red, green, blue;
  bool operator==(const Colour&) const = default;
};

constexpr Colour kRingColour{0x5A, 0xA5, 0x3C};

Colour pixel(int x, int y) {
  Colour colour{};
  vesa_get_pixel(x, y, colour.red, colour.green, colour.blue);
  return colour;
}

bool on_screen(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }

// The pixels that touch the rectangle from outside.
std::vector<std::pair<int, int>> ring_around(const Rectangle& r) {
  std::vector<std::pair<int, int>> ring;
  for (int x = r.x1 - 1; x <= r.x2 + 1; ++x) {
    ring.emplace_back(x, r.y1 - 1);
    ring.emplace_back(x, r.y2 + 1);
  }
  for (int y = r.y1; y <= r.y2; ++y) {
    ring.emplace_back(r.x1 - 1, y);
    ring.emplace_back(r.x2 + 1, y);
  }
  std::erase_if(ring, [](const auto& p) { return !on_screen(p.first, p.second); });
  return ring;
}

std::vector<Colour> snapshot(const Rectangle& r) {
  std::vector<Colour> colours;
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x) colours.push_back(pixel(x, y));
  return colours;
}

// Small enough that the save and reload stay cheap per input.
constexpr int kMaxCheckedArea = 64 * 48;

void load(const Rectangle& r, const std::string& path) {
  pcx_load(static_cast<std::uint16_t>(r.x1), static_cast<std::uint16_t>(r.y1),
           static_cast<std::uint16_t>(r.x2), static_cast<std::uint16_t>(r.y2), path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Made once for every input, as libFuzzer's entry point carries no context: the display code
  // reaches the card through video_bios().
  static platform::EmulatedCard card{platform::CardSettings{}};
  platform::set_video_bios(&card);
  FUZZ_CHECK(vesa_init(kMode640x480TrueColour));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const bool whole_screen = (choice & ~2) == 0;
  const bool small_rectangle = (choice & 1) != 0;
  const std::size_t header = small_rectangle ? 7 : 1;
  if (size < header) return 0;

  Rectangle r{0, 0, kWidth - 1, kHeight - 1};
  if (!whole_screen && !small_rectangle) r.y2 = 0;
  if (small_rectangle) {
    r.x1 = (data[1] | data[2] << 8) % kWidth;
    r.y1 = (data[3] | data[4] << 8) % kHeight;
    r.x2 = std::min(kWidth - 1, r.x1 + data[5] % 64);
    r.y2 = std::min(kHeight - 1, r.y1 + data[6] % 48);
  }

  testing_support::MemoryFileSystem files;
  files.add_file("JOB.pcx",
                 std::string(reinterpret_cast<const char*>(data) + header, size - header));
  if (choice & 2) files.make_read_only("JOB.pcx");

  const std::vector<std::pair<int, int>> ring = ring_around(r);
  for (const auto& [x, y] : ring)
    vesa_put_pixel(x, y, kRingColour.red, kRingColour.green, kRingColour.blue);
  load(r, "JOB.pcx");
  for (const auto& [x, y] : ring) FUZZ_CHECK(pixel(x, y) == kRingColour);
  // The reader closes what it opened.
  FUZZ_CHECK(files.log().back() == "close JOB.pcx" || files.log().size() <= 2);

  if (small_rectangle && (r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1) <= kMaxCheckedArea) {
    // What the reader painted, saved and read back, is painted once more exactly.
    const std::vector<Colour> painted = snapshot(r);
    const auto failure =
        pcx_save(static_cast<std::uint16_t>(r.x1), static_cast<std::uint16_t>(r.y1),
                 static_cast<std::uint16_t>(r.x2), static_cast<std::uint16_t>(r.y2), "COPY.pcx");
    FUZZ_CHECK(!failure.has_value());
    load(r, "COPY.pcx");
    FUZZ_CHECK(snapshot(r) == painted);
    for (const auto& [x, y] : ring) FUZZ_CHECK(pixel(x, y) == kRingColour);
  }
  return 0;
}
