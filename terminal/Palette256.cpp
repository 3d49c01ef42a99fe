// The 256-colour palette and the nearest entries of the VGA colours, found once.
#include "terminal/Palette256.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::array<uint8_t, 6> CubeLevels = {0, 95, 135, 175, 215, 255};

// Squaring drops the sign of each difference; for channels of 0 to 255 the sum is at most 195075,
// well within an int.
int DistanceSquared(const Rgb& a, const Rgb& b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

std::array<uint8_t, 16> NearestEntries() {
  std::array<uint8_t, 16> nearest{};
  for (size_t vga = 0; vga < nearest.size(); ++vga) {
    int best = -1;
    // Starts at 16 because Palette256Color gives only a placeholder for lower entries, which could
    // win a false match.
    for (int index = 16; index < 256; ++index) {
      const int distance =
          DistanceSquared(VgaPalette[vga], Palette256Color(static_cast<uint8_t>(index)));
      if (best < 0 || distance < best) {
        best = distance;
        nearest[vga] = static_cast<uint8_t>(index);
      }
    }
  }
  return nearest;
}

}  // namespace

Rgb Palette256Color(uint8_t index) {
  if (index < 16) {
    return Rgb{};  // the theme's: not known here
  }
  if (index >= 232) {
    // Runs from 8 at entry 232 to 238 at entry 255, so the cast loses nothing.
    const auto grey = static_cast<uint8_t>(8 + 10 * (index - 232));
    return Rgb{grey, grey, grey};
  }
  // Red is the most significant base-6 digit: entry 196 gives 180, digits 5, 0, 0, so (255, 0, 0).
  const int cube = index - 16;
  return Rgb{CubeLevels[static_cast<size_t>(cube / 36)],
             CubeLevels[static_cast<size_t>((cube / 6) % 6)],
             CubeLevels[static_cast<size_t>(cube % 6)]};
}

uint8_t Palette256Of(uint8_t vgaColor) {
  static const std::array<uint8_t, 16> nearest = NearestEntries();
  // The mask keeps the index inside the 16 entries for any byte.
  return nearest[vgaColor & 15];
}
