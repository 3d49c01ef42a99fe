// The picture of the block scenes: one attribute value per cell of the 80 x 50 screen, drawn by
// the scenes and shown whole by PresentBuffer, which is also where a key press stops them.
#pragma once

#include <array>
#include <cstdint>

constexpr int16_t CellCount = 4000;

// Entries 1 to 4000; entry (y - 1) * 80 + x is column x of row y. Entry 0 is never used.
inline std::array<int16_t, CellCount + 1> CellBuffer{};

// Every entry 0.
void ClearBuffer();
// Columns x1 to x2 of rows y1 to y2 set to `value`, without clipping: an index off the buffer is
// dropped.
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t value);
// The 80 x 50 block screen, every cell a black full block, and the cleared buffer presented.
void PrepareBlockScreen();
// The buffer's low bytes into the screen's attributes, shown; a waiting key clears the screen and
// ends the program.
void PresentBuffer();
