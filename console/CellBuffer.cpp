// Drawing into the cell buffer and presenting it on the block screen.
#include "console/CellBuffer.h"

#include <string>

#include "console/Console.h"

void ClearBuffer() {
  for (int16_t i = 1; i <= CellCount; ++i) {
    CellBuffer[static_cast<size_t>(i)] = 0;
  }
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t value) {
  // The counters are wider than the bounds, so a bound of 32767 ends its loop like any other.
  for (int32_t y = y1; y <= y2; ++y) {
    for (int32_t x = x1; x <= x2; ++x) {
      const int32_t index = (y - 1) * ScreenColumns + x;
      if (index >= 1 && index <= CellCount) {
        CellBuffer[static_cast<size_t>(index)] = value;
      }
    }
  }
}

void PrepareBlockScreen() {
  static const std::string fullBlocks(static_cast<size_t>(CellCount),
                                      static_cast<char>(FullBlockCharacter));
  SetTextMode(ScreenColumns, BlockRows);
  SetForeground(0);
  MoveCursor(1, 1);
  PrintText(fullBlocks, LineEnd::Without);
  ClearBuffer();
  PresentBuffer();
}

void PresentBuffer() {
  for (int16_t i = 1; i <= CellCount; ++i) {
    WriteAttribute(i, static_cast<int16_t>(CellBuffer[static_cast<size_t>(i)] & 0xFF));
  }
  ShowFrame();
  if (!PollKey().empty()) {
    ClearScreen();
    EndProgram();
  }
}
