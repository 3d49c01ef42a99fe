// Drawing cells into pixels: each of the 8 pixels of a glyph row comes from one bit.
#include "raster/VgaRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "pc/Vga.h"

namespace {

constexpr double RefreshesPerSecond = 70;
constexpr int64_t RefreshesPerBlinkPhase = 16;

// Each glyph row's 8 bits spread to 8 bytes, 0xFF for a bit that is set and 0 for one that is
// not, the leftmost pixel first: a row is then drawn with one 8-byte store. Ink and paper fill
// all 8 bytes alike, so the arithmetic is the same whatever the byte order of the machine.
constexpr std::array<std::array<uint8_t, GlyphWidth>, 256> PixelMasks = [] {
  std::array<std::array<uint8_t, GlyphWidth>, 256> masks{};
  for (size_t bits = 0; bits < 256; ++bits) {
    for (size_t x = 0; x < GlyphWidth; ++x) {
      masks[bits][x] = (bits & (0x80u >> x)) != 0 ? 0xFF : 0;
    }
  }
  return masks;
}();

void DrawGlyph(std::span<const uint8_t> glyphRows, int16_t height, size_t firstPixel, uint8_t ink,
               uint8_t paper, std::span<uint8_t> pixels) {
  const uint64_t inks = uint64_t{ink} * 0x0101010101010101u;
  const uint64_t papers = uint64_t{paper} * 0x0101010101010101u;
  for (int16_t y = 0; y < height; ++y) {
    uint64_t mask = 0;
    std::memcpy(&mask, PixelMasks[glyphRows[static_cast<size_t>(y)]].data(), sizeof mask);
    const uint64_t row = (inks & mask) | (papers & ~mask);
    std::memcpy(pixels.data() + firstPixel + static_cast<size_t>(y) * VgaWidth, &row, sizeof row);
  }
}

}  // namespace

int16_t CellHeightOf(const TextScreen& screen) {
  return static_cast<int16_t>(VgaHeight / screen.rows);
}

bool BlinkVisibleAt(double seconds) {
  const auto refreshes = static_cast<int64_t>(std::floor(seconds * RefreshesPerSecond));
  return (refreshes / RefreshesPerBlinkPhase) % 2 == 0;
}

double NextBlinkTurnSeconds(double seconds) {
  const double phaseSeconds = RefreshesPerBlinkPhase / RefreshesPerSecond;
  return (std::floor(seconds / phaseSeconds) + 1) * phaseSeconds;
}

bool RasterizeScreen(const TextScreen& screen, const GlyphTable& glyphs, bool blinkVisible,
                     std::span<uint8_t> pixels) {
  return RasterizeRows(screen, glyphs, blinkVisible, 1, screen.rows, pixels);
}

bool RasterizeRows(const TextScreen& screen, const GlyphTable& glyphs, bool blinkVisible,
                   int16_t firstRow, int16_t lastRow, std::span<uint8_t> pixels) {
  const int16_t height = CellHeightOf(screen);
  if (glyphs.height != height || glyphs.rows.size() < size_t{256} * static_cast<size_t>(height) ||
      pixels.size() < static_cast<size_t>(VgaPixels)) {
    return false;
  }
  for (int16_t row = std::max<int16_t>(firstRow, 1); row <= std::min(lastRow, screen.rows); ++row) {
    for (int16_t column = 1; column <= ScreenColumns; ++column) {
      const ScreenCell& cell = CellAt(screen, row, column);
      const uint8_t paper = BackgroundOf(cell.attribute);
      const bool hidden = BlinkOf(cell.attribute) != 0 && !blinkVisible;
      const uint8_t ink = hidden ? paper : ForegroundOf(cell.attribute);
      const size_t firstPixel =
          static_cast<size_t>(row - 1) * static_cast<size_t>(height) * VgaWidth +
          static_cast<size_t>(column - 1) * GlyphWidth;
      DrawGlyph(
          glyphs.rows.subspan(static_cast<size_t>(cell.character) * static_cast<size_t>(height),
                              static_cast<size_t>(height)),
          height, firstPixel, ink, paper, pixels);
    }
  }
  return true;
}

void PaletteToRgba(std::span<const uint8_t> indices, std::span<uint8_t> rgba) {
  for (size_t i = 0; i < indices.size() && i * 4 + 3 < rgba.size(); ++i) {
    const Rgb& colour = VgaPalette[indices[i] & 15];
    rgba[i * 4] = colour.red;
    rgba[i * 4 + 1] = colour.green;
    rgba[i * 4 + 2] = colour.blue;
    rgba[i * 4 + 3] = 255;
  }
}
