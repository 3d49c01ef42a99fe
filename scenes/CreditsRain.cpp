// The credits rain's set-up and drop steps. Its random draws are the one place in the demo that
// rounds down: a draw from 1 to n is 1 plus the floor of RandomUnit times n.
#include "scenes/CreditsRain.h"

#include <cmath>

#include "console/Console.h"
#include "timing/Timing.h"

namespace {

constexpr int16_t BottomRow = 50;
constexpr int16_t SetUpLimitRows = 49;
// A restart draws its limit from 1 to 79, wider than the set-up's 1 to 49: a limit of 49 or more
// restarts the drop again at its next turn and leaves a single letter on the bottom row.
constexpr int16_t RestartLimitRows = 79;
// Column 80 is never used.
constexpr int16_t DropColumns = 79;

constexpr std::array<std::string_view, LastCreditName + 1> CreditTexts = {
    "",        "Vortalune ", "Tolvek ", "quillspar ", "Harrowind ",  "Sarquellin ",
    "ZoNiKa ", "Mirabe ",    "Dovik ",  "plonk ",     "           ",
};

// One random value, 1 to n.
int16_t DrawFromOneTo(int16_t n) {
  const double scaled = static_cast<double>(RandomUnit()) * n;
  return static_cast<int16_t>(1 + std::floor(scaled));
}

// The group in red, the three first handles in light grey, the others and the eraser in dark grey.
int16_t NameColour(int16_t nameIndex) {
  if (nameIndex == 1) {
    return 4;
  }
  if (nameIndex >= 2 && nameIndex <= 4) {
    return 7;
  }
  return 8;
}

RainDrop SetUpDrop() {
  RainDrop drop;
  drop.limitRow = DrawFromOneTo(SetUpLimitRows);
  drop.topRow = DrawFromOneTo(drop.limitRow);
  drop.column = DrawFromOneTo(DropColumns);
  drop.nameIndex = DrawFromOneTo(LastCreditName);
  return drop;
}

// One row up; a drop that has reached its limit starts again at the bottom in a new column, with
// its name kept.
RainDrop Moved(const RainDrop& drop) {
  RainDrop next = drop;
  next.topRow = static_cast<int16_t>(drop.topRow - 1);
  if (next.limitRow >= next.topRow) {
    next.limitRow = DrawFromOneTo(RestartLimitRows);
    next.column = DrawFromOneTo(DropColumns);
    next.topRow = BottomRow;
  }
  return next;
}

// The text downward from the top row, one character per row, cut off below the bottom row. The
// colour is set before the row test, so the last colour set may belong to a character not shown.
void PrintDrop(const RainDrop& drop) {
  const std::string_view text = CreditNames[drop.nameIndex];
  const int16_t length = static_cast<int16_t>(text.size());
  for (int16_t k = 1; k <= length; ++k) {
    SetForeground(NameColour(drop.nameIndex));
    const int16_t row = static_cast<int16_t>(drop.topRow + k - 1);
    if (row > BottomRow) {
      break;
    }
    MoveCursor(row, drop.column);
    PrintText(text.substr(static_cast<size_t>(k - 1), 1), LineEnd::Without);
  }
}

}  // namespace

void CreditsRainScene() {
  SeedRandom(ClockSeconds());
  CreditNames = CreditTexts;
  RainDrops = {};
  int16_t cursor = 1;
  for (; cursor <= LastDrop; ++cursor) {
    RainDrops[cursor] = SetUpDrop();
  }
  SetTextMode(ScreenColumns, BlockRows);
  ClearScreen();
  const float startSeconds = ClockSeconds();

  // The set-up leaves the cursor one past the last drop, so the first step pauses before drop 1.
  // The pause at every wrap starts each pass on a fresh step of the clock: a drop rises at most one
  // row per step.
  while (true) {
    cursor = static_cast<int16_t>(cursor + 1);
    if (cursor > LastDrop) {
      cursor = 1;
      Pause(0.0f);
    }
    RainDrops[cursor] = Moved(RainDrops[cursor]);
    PrintDrop(RainDrops[cursor]);
    if (!PollKey().empty()) {
      EndProgram();
    }
    if (SceneTimeIsUp(startSeconds)) {
      return;
    }
  }
}
