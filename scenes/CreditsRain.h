// The credits rain: two hundred drops carry the credit names up an 80 x 50 text screen, one letter
// per row, each drop rising a row per clock step. This file owns the drop and name tables and the
// scene routine; the scene prints ordinary characters and never touches the cell buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// One drop: it shows CreditNames entry `nameIndex` downward from `topRow` in `column`, and starts
// again at the bottom once `topRow` has risen to `limitRow`.
struct RainDrop {
  int16_t limitRow = 0;
  int16_t topRow = 0;
  int16_t column = 0;
  int16_t nameIndex = 0;
};

// The table's upper bounds: the number of drops and the range of `nameIndex`.
constexpr int16_t LastDrop = 200;
constexpr int16_t LastCreditName = 10;

// Drops 1 to 200; entry 0 is never used. Filled afresh at every start of the scene.
inline std::array<RainDrop, LastDrop + 1> RainDrops{};
// The group's name, the handles, and an eraser of eleven spaces; each text ends with one space, so
// a rising name blanks the cell its last letter held. Entry 0 stays empty. Set at every start.
inline std::array<std::string_view, LastCreditName + 1> CreditNames{};

// Sets up the drops and the screen, then treats one drop per step until, after a step, strictly
// more than ten seconds have passed since its start time. A key found after a step ends the
// program.
void CreditsRainScene();
