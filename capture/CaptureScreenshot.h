// Screenshots, in the 16-colour text palette, written as PNG: of the emulated screen as a VGA
// showed it (640 x 400 pixels, 8 x 8 a cell in the 50-row mode and 8 x 16 in the 25-row mode), and
// of a terminal as it shows the demo in one of its views (8 x 16 pixels a terminal cell).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/TextScreen.h"
#include "pc/Vga.h"
#include "raster/VgaRaster.h"
#include "tools/CaptureFont.h"
#include "tools/VtermScreen.h"

constexpr int16_t ScreenshotWidth = VgaWidth;
constexpr int16_t ScreenshotHeight = VgaHeight;

// One palette index (0 to 15) per pixel, row by row.
struct Screenshot {
  int width = ScreenshotWidth;
  int height = ScreenshotHeight;
  std::vector<uint8_t> pixels =
      std::vector<uint8_t>(static_cast<size_t>(ScreenshotWidth) * ScreenshotHeight);
};

// What a terminal shows at one moment: its cells row by row, as the emulator read them.
struct TerminalPicture {
  int rows = 0;
  int columns = 0;
  std::vector<VtermCell> cells;
};

TerminalPicture TakeTerminalPicture(const VtermScreen& terminal);

// Draws a terminal's cells with a 16-pixel font, 8 x 16 pixels a cell: each glyph in its ink on
// its paper, the terminal's default colours as light grey on black, blinking cells in their
// visible phase. Empty when the font is not 16 pixels high.
std::optional<Screenshot> DrawTerminal(const TerminalPicture& picture, const PsfFont& font);

// Draws the screen with the font whose height fits its mode, as the VGA rasterizer draws it: each
// cell's glyph in the foreground colour (attribute bits 0-3) on the background (bits 4-6).
// Blinking cells are drawn in their visible phase. Empty when the font's height does not fit the
// mode.
std::optional<Screenshot> DrawScreen(const TextScreen& screen, const PsfFont& font);

// The font height that the screen's mode needs: 8 or 16.
int16_t CellHeight(const TextScreen& screen);

// Writes the screenshot as an 8-bit palette PNG; the error text, or empty on success.
std::string WritePng(const std::string& path, const Screenshot& screenshot);
