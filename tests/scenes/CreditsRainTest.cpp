// The credits rain on the simulated console, with scripted random draws and clock readings: the
// set-up draws, the first steps, the restarts at the bottom, the names in their colours as golden
// rows, the eraser, the key stop, the scene clock, and the rows and columns that are never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "scenes/CreditsRain.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Simulate.h"

// Found by argument-dependent lookup, so it stands beside RainDrop, outside the test's own
// namespace.
void PrintTo(const RainDrop& d, std::ostream* out) {
  *out << "{limit " << d.limitRow << ", top " << d.topRow << ", column " << d.column << ", name "
       << d.nameIndex << "}";
}

namespace {

constexpr int32_t Noon = 12 * 3600 * 100;  // hundredths, where the simulated clock starts
const float Highest = std::nextafter(1.0f, 0.0f);

// A RandomUnit value that draws `value` from 1 to n. It lies a tenth below the next whole
// number, so rounding instead of flooring would draw one more.
float DrawOf(int value, int n) { return static_cast<float>((value - 0.1) / n); }

struct Drop {
  int limitRow = 1;
  int topRow = 1;
  int column = 1;
  int nameIndex = 10;
};

bool operator==(const RainDrop& shown, const Drop& expected) {
  return shown.limitRow == expected.limitRow && shown.topRow == expected.topRow &&
         shown.column == expected.column && shown.nameIndex == expected.nameIndex;
}

// The random values of a run: the four set-up draws of drops 1 to 200, then the two draws of each
// restart in the order in which the restarts come.
struct RainDraws {
  std::vector<Drop> setUp = std::vector<Drop>(LastDrop);
  std::vector<std::pair<int, int>> restarts;  // limit row, column

  std::vector<float> Units() const {
    std::vector<float> units;
    for (const Drop& d : setUp) {
      units.insert(units.end(), {DrawOf(d.limitRow, 49), DrawOf(d.topRow, d.limitRow),
                                 DrawOf(d.column, 79), DrawOf(d.nameIndex, 10)});
    }
    for (const auto& [limitRow, column] : restarts) {
      units.insert(units.end(), {DrawOf(limitRow, 79), DrawOf(column, 79)});
    }
    return units;
  }
};

// Draws in which every drop restarts on its first turn at limit row 1 in `column`; drop d carries
// name `names[d - 1]` where given, else the eraser.
RainDraws FirstRestarts(const std::vector<int>& names, const std::vector<int>& columns,
                        int otherColumn) {
  RainDraws draws;
  for (int d = 1; d <= LastDrop; ++d) {
    const size_t i = static_cast<size_t>(d - 1);
    draws.setUp[i].nameIndex = i < names.size() ? names[i] : 10;
    draws.restarts.emplace_back(1, i < columns.size() ? columns[i] : otherColumn);
  }
  return draws;
}

// Clock readings for a scene that ends after `steps` steps: the seed, the start time, the two
// readings of the pause before every pass (one clock step apart), and one reading after every
// step, the last 10.01 seconds after the start.
std::vector<int32_t> ClockForSteps(int steps) {
  std::vector<int32_t> readings = {Noon, Noon};
  int32_t now = Noon;
  for (int step = 1; step <= steps; ++step) {
    if ((step - 1) % LastDrop == 0) {
      readings.push_back(now);
      now += 5;
      readings.push_back(now);
    }
    readings.push_back(step == steps ? Noon + 1001 : now);
  }
  return readings;
}

struct RainRun {
  SimulationRecord record;
  TextScreen screen;  // as the scene left it
  bool cellBufferKept = false;
};

// Runs the scene over a cell buffer filled with 5, which the scene must leave alone.
RainRun RunRain(const SimulationScript& script) {
  RainRun run;
  run.record = Simulate(script, [&] {
    FillBox(1, 1, 80, 50, 5);
    CreditsRainScene();
    run.screen = CurrentScreen();
    run.cellBufferKept =
        std::all_of(CellBuffer.begin() + 1, CellBuffer.end(), [](int16_t v) { return v == 5; });
  });
  return run;
}

SimulationScript Scripted(const RainDraws& draws, const std::vector<int32_t>& clock) {
  SimulationScript script;
  script.randomUnits = draws.Units();
  script.clockHundredths = clock;
  return script;
}

TEST(CreditsRain, SetUpDrawsFloorEachValueInItsRange) {
  struct Case {
    float limit, top, column, name;
    Drop drawn;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0, {1, 1, 1, 1}},
      {Highest, Highest, Highest, Highest, {49, 49, 79, 10}},
      {0.5f, 0.5f, 0.5f, 0.5f, {25, 13, 40, 6}},
      {Highest, 0, 0.5f, 0.1f, {49, 1, 40, 2}},  // 0.1f * 10 lies just above 1
      {0.1f, 0.5f, 0.25f, 0.99f, {5, 3, 20, 10}},
  };
  // Drop 1 is treated by the one step the scene runs; drops 2 on keep their set-up values.
  std::vector<float> units(4 * LastDrop, 0.0f);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const size_t first = 4 * (i + 1);
    units[first] = c.limit;
    units[first + 1] = c.top;
    units[first + 2] = c.column;
    units[first + 3] = c.name;
  }
  SimulationScript script;
  script.randomUnits = units;
  script.clockHundredths = ClockForSteps(1);
  const RainRun run = RunRain(script);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(RainDrops[i + 2], cases[i].drawn) << "case " << i;
  }
}

struct StepCase {
  const char* name;
  std::vector<int> names;    // drops 1, 2, ...
  std::vector<int> columns;  // where they restart on their first turn
  std::vector<int32_t> clock;
  std::string bottomRow;  // row 50 as the scene leaves it
  std::string colours;    // foregrounds of row 50, columns 33 to 47
  int treatedDrops;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class FirstSteps : public testing::TestWithParam<StepCase> {};

TEST_P(FirstSteps, ShowTheTreatedDropsOnTheBottomRow) {
  const StepCase& c = GetParam();
  RainDraws draws = FirstRestarts(c.names, c.columns, 70);
  draws.setUp[0].column = 5;  // the set-up column never shows
  const RainRun run = RunRain(Scripted(draws, c.clock));
  EXPECT_FALSE(run.record.exitStatus.has_value());
  EXPECT_EQ(run.record.clockReads, static_cast<int64_t>(c.clock.size()));
  std::vector<std::string> rows(BlockRows);
  rows[BlockRows - 1] = c.bottomRow;
  EXPECT_EQ(ScreenRows(run.screen), rows);
  EXPECT_EQ(ForegroundRows(run.screen)[BlockRows - 1].substr(32, 15), c.colours);
  for (int d = 1; d <= c.treatedDrops; ++d) {
    EXPECT_EQ(RainDrops[d].topRow, 50) << "drop " << d;
  }
  EXPECT_EQ(RainDrops[c.treatedDrops + 1].topRow, 1) << "the first drop not treated";
  EXPECT_TRUE(run.cellBufferKept);
}

INSTANTIATE_TEST_SUITE_P(
    CreditsRain, FirstSteps,
    testing::Values(
        // The set-up leaves the cursor past the last drop: the first step pauses, then treats
        // drop 1, which restarts and shows its first letter on row 50.
        StepCase{"FirstCharacterIsDropOnesFirstLetter",
                 {1, 2},
                 {33, 40},
                 ClockForSteps(1),
                 std::string(32, ' ') + "V",
                 "477777777777777",
                 1},
        StepCase{"ExactlyTenSecondsGoesOn",
                 {1, 2, 5},
                 {33, 40, 47},
                 {Noon, Noon, Noon, Noon + 5, Noon + 1000, Noon + 1001},
                 std::string(32, ' ') + "V      T",
                 "477777777777777",
                 2},
        // The pause before drop 1 takes the time past ten seconds: the scene ends after that step.
        StepCase{"ThePauseCountsTowardsTheTenSeconds",
                 {1, 2},
                 {33, 40},
                 {Noon, Noon, Noon, Noon + 1001, Noon + 1001},
                 std::string(32, ' ') + "V",
                 "477777777777777",
                 1},
        // Counted from the seed reading, the first step would already end the scene.
        StepCase{"TheStartTimeIsTakenAfterTheSetUp",
                 {1, 2},
                 {33, 40},
                 {Noon, Noon + 500, Noon + 500, Noon + 505, Noon + 1001, Noon + 1501},
                 std::string(32, ' ') + "V      T",
                 "477777777777777",
                 2},
        StepCase{
            "AnEraserBlanksALetter", {1, 10}, {33, 33}, ClockForSteps(2), "", "877777777777777", 2},
        StepCase{"EachNameHasItsColour",
                 {5, 2, 1, 8},
                 {33, 35, 37, 39},
                 ClockForSteps(4),
                 std::string(32, ' ') + "S T V D",
                 "877747877777777",
                 4}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

struct BottomCase {
  int limitRow;  // drawn at drop 1's first restart, in column 20
  std::string row49;
  std::string row50;
  Drop drop;  // drop 1 after its second turn
};

void PrintTo(const BottomCase& c, std::ostream* out) { *out << "limit row " << c.limitRow; }

class SecondTurn : public testing::TestWithParam<BottomCase> {};

TEST_P(SecondTurn, RestartsAgainWhenTheLimitReachesRow49) {
  const BottomCase& c = GetParam();
  RainDraws draws = FirstRestarts({1}, {20}, 60);
  draws.restarts[0].first = c.limitRow;
  draws.restarts.emplace_back(1, 30);  // drop 1's second restart, if it comes
  const RainRun run = RunRain(Scripted(draws, ClockForSteps(LastDrop + 1)));
  const std::vector<std::string> rows = ScreenRows(run.screen);
  EXPECT_EQ(rows[48], c.row49);
  EXPECT_EQ(rows[49], c.row50);
  EXPECT_EQ(RainDrops[1], c.drop);
}

INSTANTIATE_TEST_SUITE_P(
    CreditsRain, SecondTurn,
    testing::Values(
        BottomCase{48, std::string(19, ' ') + "V", std::string(19, ' ') + "o", {48, 49, 20, 1}},
        BottomCase{49, "", std::string(19, ' ') + "V         V", {1, 50, 30, 1}},
        BottomCase{79, "", std::string(19, ' ') + "V         V", {1, 50, 30, 1}}));

TEST(CreditsRain, NamesRiseWholeInTheirColoursAndAreCutAtTheBottom) {
  // Names 1 to 10 in columns 2 to 20; the erasers in column 60; drop 200 in red in column 70.
  std::vector<int> names(LastDrop, 10);
  std::vector<int> columns(LastDrop, 60);
  for (int d = 1; d <= 10; ++d) {
    names[d - 1] = d;
    columns[d - 1] = 2 * d;
  }
  names[LastDrop - 1] = 1;
  columns[LastDrop - 1] = 70;
  const RainRun run =
      RunRain(Scripted(FirstRestarts(names, columns, 60), ClockForSteps(12 * LastDrop)));

  // Twelve turns take every top row from 50 to 39; each text shows whole, its closing space last,
  // and the cells it left below are blank in its colour.
  std::vector<std::string> rows(38);
  const std::vector<std::string> bottom = {
      " V T q H S Z M D p                                                   V",
      " o o u a a o i o l                                                   o",
      " r l i r r N r v o                                                   r",
      " t v l r q i a i n                                                   t",
      " a e l o u K b k k                                                   a",
      " l k s w e a e                                                       l",
      " u   p i l                                                           u",
      " n   a n l                                                           n",
      " e   r d i                                                           e",
      "         n",
      "",
      "",
  };
  rows.insert(rows.end(), bottom.begin(), bottom.end());
  EXPECT_EQ(ScreenRows(run.screen), rows);

  const std::string untouched(80, '7');
  std::string coloured = untouched;
  const std::string nameColours = "4777888888";
  for (int d = 1; d <= 10; ++d) {
    coloured[static_cast<size_t>(2 * d - 1)] = nameColours[static_cast<size_t>(d - 1)];
  }
  coloured[59] = '8';
  coloured[69] = '4';
  const std::vector<std::string> foregrounds = ForegroundRows(run.screen);
  EXPECT_EQ(foregrounds[37], untouched);
  for (int row = 39; row <= 50; ++row) {
    EXPECT_EQ(foregrounds[static_cast<size_t>(row - 1)], coloured) << "row " << row;
  }
  // The scene leaves the 50-row text screen and the last colour it set.
  EXPECT_EQ(run.screen.rows, 50);
  EXPECT_EQ(run.screen.foreground, 4);
  EXPECT_EQ(RainDrops[7], (Drop{1, 39, 14, 7}));
}

class KeyStop : public testing::TestWithParam<std::vector<int32_t>> {};

// A key waiting from the start is found after the first step, with that step's letter shown; the
// key test comes before the time test, so it ends the program even in a step that ends the scene.
TEST_P(KeyStop, EndsTheProgramAtTheEndOfTheStep) {
  RainDraws draws = FirstRestarts({1}, {33}, 60);
  draws.setUp[1] = Drop{30, 12, 44, 3};
  SimulationScript script = Scripted(draws, GetParam());
  script.input = {{0.0, "k"}};
  TextScreen lastShown;
  script.onRefresh = [&](double, const TextScreen& screen) {
    if (screen.rows == BlockRows) {
      lastShown = screen;
    }
  };
  const RainRun run = RunRain(script);
  ASSERT_TRUE(run.record.exitStatus.has_value());
  EXPECT_EQ(*run.record.exitStatus, 0);
  EXPECT_EQ(RainDrops[1], (Drop{1, 50, 33, 1}));
  EXPECT_EQ(RainDrops[2], (Drop{30, 12, 44, 3})) << "drop 2 must not be treated";
  EXPECT_EQ(CellAt(lastShown, 50, 33).character, 'V');
  EXPECT_EQ(EventTimes(run.record, ConsoleEventKind::KeyTaken).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(CreditsRain, KeyStop,
                         testing::Values(std::vector<int32_t>{}, ClockForSteps(1)),
                         [](const testing::TestParamInfo<std::vector<int32_t>>& info) {
                           return std::string(info.param.empty() ? "OnTheRunningClock"
                                                                 : "InTheLastStep");
                         });

struct WholeRunCase {
  const char* name;
  std::vector<float> units;  // empty: the generator's own values
  double startTimeOfDaySeconds;
  int16_t reachedRow;     // a row that some refresh shows a letter on, in `reachedColumn`
  int16_t reachedColumn;  // 0: in any column
};

void PrintTo(const WholeRunCase& c, std::ostream* out) { *out << c.name; }

// All set-up draws 0 (every drop carries the group's name), then restarts at limit row 1 in
// column 79: the drops rise as high and as far right as they may.
std::vector<float> HighestReach() {
  std::vector<float> units(4 * LastDrop, 0.0f);
  for (int restart = 0; restart < 5000; ++restart) {
    units.insert(units.end(), {0.0f, Highest});
  }
  return units;
}

class WholeRun : public testing::TestWithParam<WholeRunCase> {};

TEST_P(WholeRun, NeverWritesRowOneOrColumnEightyAndLastsJustOverTenSeconds) {
  const WholeRunCase& c = GetParam();
  SimulationScript script;
  script.randomUnits = c.units;
  script.startTimeOfDaySeconds = c.startTimeOfDaySeconds;
  int refreshes = 0;
  int badRefreshes = 0;
  bool reached = false;
  script.onRefresh = [&](double, const TextScreen& screen) {
    if (screen.rows != BlockRows) {
      return;
    }
    ++refreshes;
    bool bad = false;
    for (int16_t column = 1; column <= ScreenColumns; ++column) {
      bad = bad || CellAt(screen, 1, column).character != BlankCharacter;
    }
    for (int16_t row = 1; row <= BlockRows; ++row) {
      bad = bad || CellAt(screen, row, 80).character != BlankCharacter;
    }
    badRefreshes += bad;
    for (int16_t column = 1; column <= ScreenColumns; ++column) {
      const bool looked = c.reachedColumn == 0 || c.reachedColumn == column;
      reached =
          reached || (looked && CellAt(screen, c.reachedRow, column).character != BlankCharacter);
    }
  };
  const RainRun run = RunRain(script);
  // A row off the screen would have stopped the program with an error.
  EXPECT_FALSE(run.record.exitStatus.has_value());
  EXPECT_TRUE(run.record.reportLines.empty());
  EXPECT_GT(refreshes, 100);  // the pictures of the whole run, not a few of them
  EXPECT_EQ(badRefreshes, 0);
  EXPECT_TRUE(reached);
  const std::vector<double> modes = EventTimes(run.record, ConsoleEventKind::ModeSwitch);
  ASSERT_FALSE(modes.empty());
  const double sceneSeconds = SimulationResult().events.back().atSeconds - modes.front();
  EXPECT_GT(sceneSeconds, 10.0 - 2.0 / 18.2);
  EXPECT_LT(sceneSeconds, 10.0 + 2.0 / 18.2);
  EXPECT_TRUE(run.cellBufferKept);
}

INSTANTIATE_TEST_SUITE_P(
    CreditsRain, WholeRun,
    testing::Values(WholeRunCase{"HighestAndRightmost", HighestReach(), 12 * 3600.0, 2, 79},
                    WholeRunCase{"SeededAtNoon", {}, 12 * 3600.0, 50, 0},
                    WholeRunCase{"SeededInTheMorning", {}, 8 * 3600.0 + 1234.5, 50, 0}),
    [](const testing::TestParamInfo<WholeRunCase>& info) { return std::string(info.param.name); });

}  // namespace
