// The emulated PC text screen: 80 columns by 25 or 50 rows of code-page-437 character bytes and
// attribute bytes, with the print position and the current colour. Plain data: the console
// routines are the only writers, and the renderers read it.
#pragma once

#include <array>
#include <cstdint>

#include "pc/Vga.h"

constexpr uint8_t BlankCharacter = 32;
constexpr uint8_t FullBlockCharacter = 219;

struct ScreenCell {
  uint8_t character = BlankCharacter;
  uint8_t attribute = 7;  // bits 0-3 foreground, 4-6 background, 7 blink

  bool operator==(const ScreenCell&) const = default;
};

struct TextScreen {
  int16_t rows = NormalRows;
  // Cell k (counted from 1, k = (row - 1) * 80 + column) lives at index k - 1. Only the first
  // rows * 80 cells belong to the current mode.
  std::array<ScreenCell, MaxScreenCells> cells{};
  int16_t printRow = 1;
  int16_t printColumn = 1;  // 81 means "past the end of the row": the next character wraps first
  int16_t foreground = 7;   // 0 to 31; 16 to 31 are colours 0 to 15 with the blink bit
  int16_t background = 0;
};

// The cell at a row and column, both counted from 1.
inline const ScreenCell& CellAt(const TextScreen& screen, int16_t row, int16_t column) {
  return screen.cells[static_cast<size_t>((row - 1) * ScreenColumns + (column - 1))];
}

// The attribute that printing and clearing write in the screen's current colour.
inline uint8_t CurrentAttribute(const TextScreen& screen) {
  const int foreground = screen.foreground & 31;
  const int blink = foreground >= 16 ? 0x80 : 0;
  return static_cast<uint8_t>(((screen.background & 7) << 4) | (foreground & 15) | blink);
}
