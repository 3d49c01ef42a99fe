// The VGA rasterizer on a made-up font whose every glyph row is the character byte itself, so
// that each pixel of a cell says which bit of which glyph it came from.
#include "raster/VgaRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> BytePatternGlyphs(int16_t height) {
  std::vector<uint8_t> rows;
  for (int byte = 0; byte < 256; ++byte)
    rows.insert(rows.end(), static_cast<size_t>(height), static_cast<uint8_t>(byte));
  return rows;
}

uint8_t PixelAt(const std::vector<uint8_t>& pixels, int x, int y) {
  return pixels[static_cast<size_t>(y) * VgaWidth + static_cast<size_t>(x)];
}

TextScreen ScreenWith(int16_t rows, int16_t row, int16_t column, ScreenCell cell) {
  TextScreen screen;
  screen.rows = rows;
  for (ScreenCell& each : screen.cells) each = ScreenCell{BlankCharacter, 0x00};
  screen.cells[static_cast<size_t>((row - 1) * ScreenColumns + (column - 1))] = cell;
  return screen;
}

// Cells land at 8 x 16 pixels in the 25-row mode and 8 x 8 in the 50-row mode; each glyph bit is
// ink (bits 0-3) or paper (bits 4-6); a blinking cell loses its ink in the hidden phase.
TEST(VgaRaster, DrawsEachGlyphBitInInkOrPaper) {
  struct Case {
    const char* name;
    int16_t rows, row, column;
    ScreenCell cell;
    bool blinkVisible;
    uint8_t leftInk, innerPixel;  // the cell's leftmost pixel (bit 7) and its second (bit 6)
  };
  const std::vector<Case> cases = {
      {"25 rows, ink on paper", 25, 3, 5, {0x80, 0x1E}, true, 14, 1},
      {"50 rows, ink on paper", 50, 3, 5, {0x80, 0x1E}, true, 14, 1},
      {"both bits set", 50, 50, 80, {0xC0, 0x4F}, true, 15, 15},
      {"bright background bit is blink", 25, 1, 1, {0x80, 0xF9}, true, 9, 7},
      {"blinking, hidden phase", 25, 1, 1, {0x80, 0xF9}, false, 7, 7},
      {"not blinking, hidden phase", 25, 1, 1, {0x80, 0x79}, false, 9, 7},
  };
  for (const Case& c : cases) {
    const int16_t height = static_cast<int16_t>(VgaHeight / c.rows);
    const std::vector<uint8_t> glyphRows = BytePatternGlyphs(height);
    std::vector<uint8_t> pixels(VgaPixels, 99);
    ASSERT_TRUE(RasterizeScreen(ScreenWith(c.rows, c.row, c.column, c.cell),
                                GlyphTable{height, glyphRows}, c.blinkVisible, pixels))
        << c.name;
    const int left = (c.column - 1) * GlyphWidth;
    const int top = (c.row - 1) * height;
    for (int y = top; y < top + height; ++y) {
      EXPECT_EQ(PixelAt(pixels, left, y), c.leftInk) << c.name << " y " << y;
      EXPECT_EQ(PixelAt(pixels, left + 1, y), c.innerPixel) << c.name << " y " << y;
      EXPECT_EQ(PixelAt(pixels, left + 7, y), BackgroundOf(c.cell.attribute))
          << c.name << " y " << y;
    }
    // The blank cells around it are all paper (black here), and every pixel was drawn.
    EXPECT_EQ(PixelAt(pixels, c.column < 80 ? left + 8 : 0, top), 0) << c.name;
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 99), 0) << c.name;
  }
}

TEST(VgaRaster, RefusesGlyphsOfTheWrongHeight) {
  const std::vector<uint8_t> glyphRows = BytePatternGlyphs(8);
  std::vector<uint8_t> pixels(VgaPixels, 99);
  EXPECT_FALSE(RasterizeScreen(ScreenWith(25, 1, 1, {}), GlyphTable{8, glyphRows}, true, pixels));
  EXPECT_FALSE(RasterizeScreen(ScreenWith(50, 1, 1, {}),
                               GlyphTable{8, std::span(glyphRows).first(255 * 8)}, true, pixels));
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 99), VgaPixels);
}

// The VGA turns blinking cells on and off every 16 of its 70 refreshes: 16/70 s each way.
TEST(VgaRaster, BlinkPhaseChangesEverySixteenRefreshes) {
  const std::vector<std::pair<double, bool>> cases = {{0, true},          {15.9 / 70, true},
                                                      {16.0 / 70, false}, {31.9 / 70, false},
                                                      {32.0 / 70, true},  {10, false}};
  for (const auto& [seconds, visible] : cases)
    EXPECT_EQ(BlinkVisibleAt(seconds), visible) << seconds;
  // The next turn is where the phase changes, and just before it the phase is still the old one.
  for (const double seconds : {0.0, 0.1, 16.0 / 70, 0.5, 10.0}) {
    const double turn = NextBlinkTurnSeconds(seconds);
    EXPECT_GT(turn, seconds);
    EXPECT_LE(turn - seconds, 16.0 / 70 + 1e-9) << seconds;
    EXPECT_EQ(BlinkVisibleAt(turn - 1e-6), BlinkVisibleAt(seconds)) << seconds;
    EXPECT_NE(BlinkVisibleAt(turn + 1e-6), BlinkVisibleAt(seconds)) << seconds;
  }
}

// Drawing some rows draws them as the whole screen would, and leaves the others alone.
TEST(VgaRaster, RowsDrawnAloneAreTheScreensRows) {
  const std::vector<uint8_t> glyphRows = BytePatternGlyphs(8);
  TextScreen screen = ScreenWith(50, 1, 1, {});
  for (size_t k = 0; k < screen.cells.size(); ++k) {
    screen.cells[k] = ScreenCell{static_cast<uint8_t>(k * 7), static_cast<uint8_t>(k * 13)};
  }
  std::vector<uint8_t> whole(VgaPixels, 99);
  ASSERT_TRUE(RasterizeScreen(screen, GlyphTable{8, glyphRows}, true, whole));
  std::vector<uint8_t> rows(VgaPixels, 99);
  ASSERT_TRUE(RasterizeRows(screen, GlyphTable{8, glyphRows}, true, 3, 4, rows));
  const size_t rowPixels = size_t{8} * VgaWidth;
  EXPECT_TRUE(std::equal(rows.begin() + 2 * rowPixels, rows.begin() + 4 * rowPixels,
                         whole.begin() + 2 * rowPixels));
  EXPECT_EQ(std::count(rows.begin(), rows.end(), 99), VgaPixels - 2 * static_cast<int>(rowPixels));
}

TEST(VgaRaster, PaletteIndicesBecomeTheVgaColoursOpaque) {
  const std::vector<uint8_t> indices = {0, 6, 15};
  std::vector<uint8_t> rgba(12, 1);
  PaletteToRgba(indices, rgba);
  EXPECT_EQ(rgba, (std::vector<uint8_t>{0, 0, 0, 255, 0xAA, 0x55, 0, 255, 0xFF, 0xFF, 0xFF, 255}));
}

}  // namespace
