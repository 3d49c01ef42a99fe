// Row strings of the emulated screen.
#include "tests/support/ScreenText.h"

// Both row builders walk the emulated screen with rows and columns counted from 1 and return one
// string per row, top to bottom. A test can then compare a whole screen with literals.
std::vector<std::string> ScreenRows(const TextScreen& screen) {
  std::vector<std::string> rows;
  for (int16_t row = 1; row <= screen.rows; ++row) {
    std::string text;
    for (int16_t column = 1; column <= ScreenColumns; ++column) {
      text += static_cast<char>(CellAt(screen, row, column).character);
    }
    // A row of blanks finds no position (npos), and adding 1 wraps that to 0, so the row becomes
    // empty.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> ForegroundRows(const TextScreen& screen) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::vector<std::string> rows;
  for (int16_t row = 1; row <= screen.rows; ++row) {
    std::string text;
    for (int16_t column = 1; column <= ScreenColumns; ++column) {
      // Masking with 15 drops the upper attribute bits: 0x1E gives 'E'.
      text += Digits[CellAt(screen, row, column).attribute & 15];
    }
    rows.push_back(text);
  }
  return rows;
}

std::string PicturesDirectory() { return std::string(QUIET_RAIN_BUILD_DIR) + "/pictures"; }
