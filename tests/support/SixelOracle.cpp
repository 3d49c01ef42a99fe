// DecodeSixel over libsixel's sixel_decode_raw, whose buffers are copied out and freed at once.
#include "tests/support/SixelOracle.h"

#include <sixel.h>

#include <cstdlib>
#include <memory>

namespace {

// libsixel fills the pixels that no sixel touched with this register.
constexpr int LibsixelBackground = 255;

struct Freed {
  void operator()(unsigned char* bytes) const { std::free(bytes); }
};

bool Near(uint8_t a, uint8_t b) { return a + 1 >= b && b + 1 >= a; }

}  // namespace

DecodedSixel DecodeSixel(std::string_view bytes) {
  DecodedSixel decoded;
  // The decoder only reads its input, though its signature does not say so.
  std::string copy(bytes);
  unsigned char* pixels = nullptr;
  unsigned char* palette = nullptr;
  int colors = 0;
  const SIXELSTATUS status =
      sixel_decode_raw(reinterpret_cast<unsigned char*>(copy.data()), static_cast<int>(copy.size()),
                       &pixels, &decoded.width, &decoded.height, &palette, &colors, nullptr);
  const std::unique_ptr<unsigned char, Freed> ownedPixels(pixels);
  const std::unique_ptr<unsigned char, Freed> ownedPalette(palette);
  if (SIXEL_FAILED(status)) {
    decoded.error = sixel_helper_format_error(status);
    return decoded;
  }
  decoded.ok = true;
  const size_t count = static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height);
  decoded.indices.resize(count);
  for (size_t i = 0; i < count; ++i) {
    decoded.indices[i] =
        pixels[i] == LibsixelBackground ? UnsetPixel : static_cast<int16_t>(pixels[i]);
  }
  // Three bytes a register, red, green and blue.
  for (int reg = 0; reg < colors; ++reg) {
    const unsigned char* rgb = palette + 3 * reg;
    decoded.palette.push_back(Rgb{rgb[0], rgb[1], rgb[2]});
  }
  return decoded;
}

int16_t VgaColorAt(const DecodedSixel& image, int x, int y) {
  const int16_t reg = image.indices[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                    static_cast<size_t>(x)];
  if (reg == UnsetPixel) return UnsetPixel;
  if (static_cast<size_t>(reg) >= image.palette.size()) return NotAVgaColor;
  const Rgb& seen = image.palette[static_cast<size_t>(reg)];
  for (int16_t color = 0; color < 16; ++color) {
    const Rgb& vga = VgaPalette[static_cast<size_t>(color)];
    if (Near(seen.red, vga.red) && Near(seen.green, vga.green) && Near(seen.blue, vga.blue)) {
      return color;
    }
  }
  return NotAVgaColor;
}
