// The emulated screen as a VGA showed it: 640 x 400 pixels, each cell a glyph 8 pixels wide and 8
// (the 50-row mode) or 16 (the 25-row mode) high, in the ink of its attribute on its paper. Pure
// drawing into memory, so that the capture tool's screenshots and the page draw the same pixels.
#pragma once

#include <cstdint>
#include <span>

#include "pc/TextScreen.h"

constexpr int16_t VgaWidth = 640;
constexpr int16_t VgaHeight = 400;
constexpr int16_t GlyphWidth = 8;
constexpr int32_t VgaPixels = int32_t{VgaWidth} * VgaHeight;

// The glyphs of the 256 characters of code page 437 at one height: row r of the glyph of byte b
// is rows[b * height + r], its leftmost pixel in the high bit.
struct GlyphTable {
  int16_t height = 0;
  std::span<const uint8_t> rows;
};

// The glyph height that the screen's mode needs: 8 for 50 rows, 16 for 25.
int16_t CellHeightOf(const TextScreen& screen);

// Whether blinking cells show their ink `seconds` after the display started: the VGA turns
// them on and off every 16 of its 70 refreshes a second, starting visible.
bool BlinkVisibleAt(double seconds);
// The first moment after `seconds` at which the blink turns.
double NextBlinkTurnSeconds(double seconds);

// Draws the screen into `pixels` (VgaPixels palette indices, row by row), with `glyphs` of the
// mode's height: each glyph in the foreground colour (attribute bits 0-3) on the background (bits
// 4-6). A blinking cell (bit 7) shows only its background while `blinkVisible` is false. Returns
// false, drawing nothing, when the glyphs' height does not fit the mode or there are too few.
bool RasterizeScreen(const TextScreen& screen, const GlyphTable& glyphs, bool blinkVisible,
                     std::span<uint8_t> pixels);

// Draws only the screen's rows firstRow to lastRow (from 1) into `pixels`, as RasterizeScreen
// would draw them; the other pixels keep what they hold.
bool RasterizeRows(const TextScreen& screen, const GlyphTable& glyphs, bool blinkVisible,
                   int16_t firstRow, int16_t lastRow, std::span<uint8_t> pixels);

// Palette indices as red, green, blue and opaque alpha bytes, four per pixel, in the VGA's
// colours; `rgba` holds four bytes for each index.
void PaletteToRgba(std::span<const uint8_t> indices, std::span<uint8_t> rgba);
