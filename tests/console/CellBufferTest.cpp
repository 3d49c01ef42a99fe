// The cell buffer's drawing rules and the presenter with its key stop.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Simulate.h"

namespace {

struct FillCase {
  const char* name;
  int16_t x1, y1, x2, y2;
  std::vector<int16_t> written;  // the entries that must hold the value; all others stay 0
  size_t count;                  // how many entries hold it
};

// A failing case names itself and its rectangle, not a dump of the struct's bytes.
void PrintTo(const FillCase& c, std::ostream* out) {
  *out << c.name << " (" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
}

class FillBoxRules : public testing::TestWithParam<FillCase> {};

TEST_P(FillBoxRules, WriteExactlyTheEntriesOfTheRectangle) {
  // The test zeroes the buffer, fills one box with 9 and then counts the 9s. The count catches
  // entries written outside the rectangle, which the list of expected entries alone would miss.
  const FillCase& c = GetParam();
  CellBuffer.fill(0);
  FillBox(c.x1, c.y1, c.x2, c.y2, 9);
  size_t count = 0;
  for (int16_t i = 1; i <= CellCount; ++i) {
    count += CellBuffer[static_cast<size_t>(i)] == 9 ? 1 : 0;
  }
  EXPECT_EQ(count, c.count);
  for (const int16_t index : c.written) {
    EXPECT_EQ(CellBuffer[static_cast<size_t>(index)], 9) << "entry " << index;
  }
  // Entry 0 belongs to no cell, since cells are numbered from 1, and the loop above skips it. It
  // gets its own check so that a stray write there is noticed.
  EXPECT_EQ(CellBuffer[0], 0);
}

// A cell's entry is (row - 1) * 80 + column: column 10 of row 5 is 4 * 80 + 10 = 330. Row 50
// covers 3921 to 4000, so row 51 would start at 4001 and is dropped. 32767 is the largest int16_t,
// a bound that a counter of that type can never pass.
INSTANTIATE_TEST_SUITE_P(
    CellBuffer, FillBoxRules,
    testing::Values(FillCase{"LeftAfterRightWritesNothing", 5, 1, 4, 3, {}, 0},
                    FillCase{"TopBelowBottomWritesNothing", 1, 5, 3, 4, {}, 0},
                    FillCase{"OneCell", 7, 3, 7, 3, {167}, 1},
                    FillCase{"TheWholeScreen", 1, 1, 80, 50, {1, 80, 81, 3921, 4000}, 4000},
                    FillCase{"Column81IsTheNextRowsFirst", 80, 1, 81, 1, {80, 81}, 2},
                    FillCase{"ABoxOfTwoRows", 10, 5, 12, 6, {330, 331, 332, 410, 411, 412}, 6},
                    FillCase{"OffTheBufferIsDropped", 1, 50, 80, 51, {3921, 4000}, 80},
                    FillCase{"ABoundOf32767EndsItsLoop", 32767, 1, 32767, 1, {}, 0}),
    [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST(CellBuffer, ClearBufferZeroesEveryEntry) {
  // The buffer starts out non-zero, so the zeroes found below can only come from ClearBuffer.
  CellBuffer.fill(3);
  ClearBuffer();
  for (int16_t i = 1; i <= CellCount; ++i) {
    ASSERT_EQ(CellBuffer[static_cast<size_t>(i)], 0) << i;
  }
}

TEST(CellBuffer, PrepareBlockScreenLeavesEveryCellABlackFullBlock) {
  TextScreen screen;
  int presentations = 0;
  const SimulationRecord record = Simulate({}, [&] {
    PrepareBlockScreen();
    // The screen and the count are read inside the routine, before the end of the run can change
    // either of them.
    screen = CurrentScreen();
    presentations = SimulationResult().presentations;
  });
  EXPECT_EQ(screen.rows, 50);
  for (const ScreenCell& cell : screen.cells) {
    ASSERT_EQ(cell, (ScreenCell{FullBlockCharacter, 0}));
  }
  // The print position stands past the last cell: nothing scrolled.
  EXPECT_EQ(screen.printRow, 50);
  // Column 81 means that the row is full and the wrap still waits for a next character.
  EXPECT_EQ(screen.printColumn, 81);
  EXPECT_EQ(presentations, 1);
  EXPECT_FALSE(record.exitStatus.has_value());
}

TEST(CellBuffer, PresentBufferShowsTheLowByteOfEachEntry) {
  TextScreen screen;
  Simulate({}, [&] {
    PrepareBlockScreen();
    // 260 is 0x104, whose low byte is 4, and -1 has the low byte 255. Entry 4000 is the last cell,
    // row 50 and column 80.
    CellBuffer[1] = 256 + 4;
    CellBuffer[2] = -1;
    CellBuffer[4000] = 15;
    PresentBuffer();
    screen = CurrentScreen();
  });
  EXPECT_EQ(CellAt(screen, 1, 1), (ScreenCell{FullBlockCharacter, 4}));
  EXPECT_EQ(CellAt(screen, 1, 2), (ScreenCell{FullBlockCharacter, 255}));
  EXPECT_EQ(CellAt(screen, 50, 80), (ScreenCell{FullBlockCharacter, 15}));
  EXPECT_EQ(CellAt(screen, 1, 3), (ScreenCell{FullBlockCharacter, 0}));
}

TEST(CellBuffer, AKeyWaitingAtThePresentationInsidePrepareBlockScreenEndsTheRun) {
  SimulationScript script;
  script.input = {{0.0, "k"}};
  bool returned = false;
  const SimulationRecord record = Simulate(script, [&] {
    PrepareBlockScreen();
    // This line is reached only if PrepareBlockScreen comes back, so the flag tells a stop inside
    // the call from one after it.
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(record.exitStatus, 0);
  EXPECT_EQ(record.presentations, 1);
  // The block screen was cleared, then the start-up mode set back, which clears it too.
  EXPECT_EQ(CurrentScreen().rows, 25);
  EXPECT_EQ(ScreenRows(CurrentScreen()), std::vector<std::string>(25, ""));
}

TEST(CellBuffer, PresentationsComeOnePerDisplayRefresh) {
  const SimulationRecord record = Simulate({}, [] {
    PrepareBlockScreen();
    for (int frame = 0; frame < 70; ++frame) {
      CellBuffer[1] = static_cast<int16_t>(frame);
      PresentBuffer();
    }
  });
  const std::vector<double> times = EventTimes(record, ConsoleEventKind::Present);
  // PrepareBlockScreen presents once and the loop 70 times, which makes 71 times with 70 gaps
  // between them. At 70 refreshes a second they span one second.
  ASSERT_EQ(times.size(), 71u);
  EXPECT_NEAR(times.back() - times.front(), 70 / 70.0, 0.01);
}

}  // namespace
