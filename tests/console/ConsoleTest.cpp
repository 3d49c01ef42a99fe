// The console services on the simulated back end: printing, wrapping and scrolling as golden
// screens, the text modes, the error stop and its report, keys and the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "console/Console.h"
#include "terminal/KeyParser.h"
#include "tests/support/ErrorReports.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Simulate.h"

namespace {

std::vector<std::string> Rows(std::initializer_list<std::string> top, size_t rows = NormalRows) {
  std::vector<std::string> result(top);
  // The rows not listed become empty strings, so a case names only its top rows and is still
  // compared with the whole screen. A list longer than the screen would be cut off here.
  result.resize(rows);
  return result;
}

// Copies the screen as the routine's last act, because the end of a run can set the mode back and
// clear it. If the routine stops the program, the copy is never made and the returned screen is a
// default one.
TextScreen RunAndKeep(const std::function<void()>& routine, const SimulationScript& script = {}) {
  TextScreen kept;
  Simulate(script, [&] {
    routine();
    kept = CurrentScreen();
  });
  return kept;
}

struct PrintCase {
  const char* name;
  std::function<void()> print;
  std::vector<std::string> rows;
  int16_t printRow;
  int16_t printColumn;
};

// The print routine cannot be shown, so a failing case names itself instead of dumping bytes.
void PrintTo(const PrintCase& c, std::ostream* out) { *out << c.name; }

class PrintRules : public testing::TestWithParam<PrintCase> {};

TEST_P(PrintRules, LeaveTheScreenAndPositionAsAPcDoes) {
  const PrintCase& c = GetParam();
  const TextScreen screen = RunAndKeep(c.print);
  EXPECT_EQ(ScreenRows(screen), c.rows);
  EXPECT_EQ(screen.printRow, c.printRow);
  EXPECT_EQ(screen.printColumn, c.printColumn);
}

// It stands at namespace scope so that the print routines below can use it without capturing
// anything.
const std::string Eighty(80, 'x');

INSTANTIATE_TEST_SUITE_P(
    Console, PrintRules,
    testing::Values(PrintCase{"LineEndMovesToTheNextRow",
                              [] {
                                PrintText("ABC", LineEnd::With);
                                // "ABC" with its line end leaves the position at row 2, column 1,
                                // and the "D" moves it on to column 2.
                                PrintText("D", LineEnd::Without);
                              },
                              Rows({"ABC", "D"}), 2, 2},
                    PrintCase{"EightyCharactersStandPastTheRowEnd",
                              [] { PrintText(Eighty, LineEnd::Without); }, Rows({Eighty}), 1, 81},
                    PrintCase{"TheNextCharacterWrapsFirst",
                              [] {
                                PrintText(Eighty, LineEnd::Without);
                                // The 80 characters leave the position at column 81 of row 1. Only
                                // this next character makes the wrap happen, so it lands in column
                                // 1 of row 2 and the position ends at column 2.
                                PrintText("y", LineEnd::Without);
                              },
                              Rows({Eighty, "y"}), 2, 2},
                    PrintCase{"ALineEndAfterAFullRowMovesOneRowOnly",
                              [] { PrintText(Eighty, LineEnd::With); }, Rows({Eighty}), 2, 1},
                    PrintCase{"AFullBottomRowDoesNotScroll",
                              [] {
                                MoveCursor(25, 1);
                                // Filling the last cell leaves the wrap pending. A wrap done at
                                // once would scroll the screen and move this row up to row 24.
                                PrintText(Eighty, LineEnd::Without);
                              },
                              Rows({"", "", "", "", "", "", "", "", "", "", "", "",    "",
                                    "", "", "", "", "", "", "", "", "", "", "", Eighty}),
                              25, 81},
                    PrintCase{"ALineEndOnTheBottomRowScrolls",
                              [] {
                                PrintText("top", LineEnd::With);
                                MoveCursor(25, 1);
                                // The line end on row 25 pushes all rows up by one: "top" leaves
                                // the screen, "bottom" goes to row 24, and the position stays on
                                // row 25 at column 1.
                                PrintText("bottom", LineEnd::With);
                              },
                              Rows({"", "", "", "", "", "", "", "", "", "", "",       "", "",
                                    "", "", "", "", "", "", "", "", "", "", "bottom", ""}),
                              25, 1},
                    PrintCase{"ClearScreenBlanksAndGoesHome",
                              [] {
                                PrintText("gone", LineEnd::With);
                                ClearScreen();
                                PrintText("new", LineEnd::Without);
                              },
                              Rows({"new"}), 1, 4},
                    PrintCase{"MoveCursorTakesTheRowFirst",
                              [] {
                                MoveCursor(3, 10);
                                PrintText("R", LineEnd::Without);
                              },
                              Rows({"", "", "         R"}), 3, 11}),
    [](const testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

TEST(Console, ScrollingAddsABlankRowInTheCurrentColour) {
  const TextScreen screen = RunAndKeep([] {
    SetForeground(4);
    MoveCursor(25, 1);
    PrintText("red", LineEnd::With);
  });
  EXPECT_EQ(ScreenRows(screen)[23], "red");
  EXPECT_EQ(CellAt(screen, 25, 1).attribute, 4);
  // Both ends of the new bottom row are looked at, since the colour must fill the row and not only
  // the cells under the text.
  EXPECT_EQ(CellAt(screen, 25, 80).attribute, 4);
  // Rows that only moved keep the colour they were printed in.
  EXPECT_EQ(CellAt(screen, 24, 1).attribute, 4);
  EXPECT_EQ(CellAt(screen, 23, 1).attribute, 7);
}

TEST(Console, ForegroundsFrom16BlinkWithTheColourBelowThem) {
  const TextScreen screen = RunAndKeep([] {
    // 20 is 16 + 4: the 16 becomes the blink bit 0x80 and the 4 stays as the colour, giving 0x84.
    // 8 is below 16, so it is stored unchanged and does not blink.
    SetForeground(20);
    PrintText("b", LineEnd::Without);
    SetForeground(8);
    PrintText("g", LineEnd::Without);
  });
  EXPECT_EQ(CellAt(screen, 1, 1).attribute, 0x84);
  EXPECT_EQ(CellAt(screen, 1, 2).attribute, 0x08);
}

TEST(Console, SettingTheCurrentModeAgainChangesNothing) {
  const TextScreen screen = RunAndKeep([] {
    PrintText("kept", LineEnd::Without);
    SetTextMode(80, 25);
  });
  EXPECT_EQ(ScreenRows(screen)[0], "kept");
  // The four letters of "kept" leave the position at column 5, and setting the same mode must not
  // send it home.
  EXPECT_EQ(screen.printColumn, 5);
}

TEST(Console, ANewModeClearsAndGoesHomeInTheCurrentColour) {
  const TextScreen screen = RunAndKeep([] {
    PrintText("gone", LineEnd::With);
    SetForeground(2);
    SetTextMode(80, 50);
  });
  EXPECT_EQ(screen.rows, 50);
  EXPECT_EQ(ScreenRows(screen), std::vector<std::string>(50, ""));
  // The bottom right cell was never printed to, so its colour 2 shows that the clearing itself
  // uses the current foreground.
  EXPECT_EQ(CellAt(screen, 50, 80).attribute, 2);
  EXPECT_EQ(screen.printRow, 1);
  EXPECT_EQ(screen.printColumn, 1);
}

TEST(Console, WriteAttributeChangesOnlyTheAttributeAndItsLowByte) {
  const TextScreen screen = RunAndKeep([] {
    PrintText("AB", LineEnd::Without);
    // The first argument counts cells from 1, and the low byte of the second becomes the
    // attribute: 261 gives 5 and -1 gives 255. The letters printed before must stay.
    WriteAttribute(1, 256 + 5);
    WriteAttribute(2, -1);
  });
  EXPECT_EQ(CellAt(screen, 1, 1), (ScreenCell{'A', 5}));
  EXPECT_EQ(CellAt(screen, 1, 2), (ScreenCell{'B', 255}));
}

struct StopCase {
  const char* name;
  std::function<void()> failing;
  TerminalSize terminal;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class IllegalFunctionCalls : public testing::TestWithParam<StopCase> {};

TEST_P(IllegalFunctionCalls, StopWithCode5AndItsReport) {
  SimulationScript script;
  script.terminalSize = GetParam().terminal;
  const SimulationRecord record = Simulate(script, [&] {
    // The text has no line end, so the position is still on row 1 when the failing call is made.
    // The report must first move to a new row and not run on after "before".
    PrintText("before", LineEnd::Without);
    GetParam().failing();
  });
  ASSERT_EQ(record.exitStatus, 255);
  const std::vector<std::string> rows = ScreenRows(CurrentScreen());
  EXPECT_EQ(rows[0], "before");
  EXPECT_EQ(rows[1], "Illegal function call in module QRAIN    at address 1A2F:0144");
  // The script is not interactive, so no request for a key follows the report.
  EXPECT_EQ(rows[2], "");
}

INSTANTIATE_TEST_SUITE_P(
    Console, IllegalFunctionCalls,
    testing::Values(StopCase{"RowBelowTheScreen", [] { MoveCursor(26, 1); }, {80, 50}},
                    StopCase{"RowZero", [] { MoveCursor(0, 5); }, {80, 50}},
                    StopCase{"Column81", [] { MoveCursor(1, 81); }, {80, 50}},
                    StopCase{"ModeOf43Rows", [] { SetTextMode(80, 43); }, {80, 50}}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

struct TooSmallCase {
  TerminalSize atStart;
  TerminalSize later;  // the size when the routine asks for the block screen
  bool stopsAtStart;
  const char* named;
};

// The size is checked at the start and again when the block screen is asked for. The first two
// cases fail the first check, by one column and by one row. The others start large enough and are
// resized at 0.5 seconds, so they fail only at SetTextMode.
TEST(Console, ATerminalTooSmallStopsWithCode5AtOnceAndIsNamedOnStandardError) {
  const TooSmallCase cases[] = {
      {{79, 50}, {79, 50}, true, "79 x 50"},
      {{80, 22}, {80, 22}, true, "80 x 22"},
      {{80, 23}, {60, 20}, false, "60 x 20"},
      {{120, 60}, {80, 22}, false, "80 x 22"},
  };
  for (const TooSmallCase& c : cases) {
    SimulationScript script;
    script.terminalSize = c.atStart;
    script.resizes = {{0.5, c.later}};
    // On a terminal, but one that shows a notice instead of the screen: the report's "Hit any key"
    // could not be read, so the stop does not wait for a key.
    script.interactive = true;
    script.limitSeconds = 60;
    // The flag stays false when the program stops before the routine is entered, which tells the
    // two checks apart.
    bool started = false;
    const SimulationRecord record = Simulate(script, [&] {
      started = true;
      // Waiting until 1.0 seconds makes sure that the resize at 0.5 has happened before the block
      // screen is asked for.
      while (SimulatedSeconds() < 1.0) {
        AwaitClockStep();
      }
      SetTextMode(80, 50);
    });
    EXPECT_EQ(record.exitStatus, 255) << c.named;
    EXPECT_EQ(started, !c.stopsAtStart) << c.named;
    // The first line gives the needed and the actual size; the second is the ordinary error
    // report. More or fewer lines fail, and the assertion also guards the indexing below.
    ASSERT_EQ(record.reportLines.size(), 2u) << c.named;
    EXPECT_NE(record.reportLines[0].find("at least 80 x 23"), std::string::npos)
        << record.reportLines[0];
    EXPECT_NE(record.reportLines[0].find(c.named), std::string::npos) << record.reportLines[0];
    EXPECT_EQ(record.reportLines[1],
              "Illegal function call in module QRAIN    at address 1A2F:0144");
  }
}

TEST(Console, ATerminalOf80By23ShowsTheBlockScreen) {
  SimulationScript script;
  // This is the smallest size accepted: 23 terminal rows are enough for the 50 rows of the block
  // screen, while the table above shows that 22 are not.
  script.terminalSize = {80, 23};
  const SimulationRecord record = Simulate(script, [] { SetTextMode(80, 50); });
  EXPECT_FALSE(record.exitStatus.has_value());
  EXPECT_EQ(CurrentScreen().rows, 50);
}

TEST(Console, AnErrorOnTheBlockScreenIsRepeatedOnStandardErrorAfterTheModeIsSetBack) {
  const SimulationRecord record = Simulate({}, [] {
    SetTextMode(80, 50);
    StopWithError(ErrorCode::FileNotFound);
  });
  EXPECT_EQ(record.exitStatus, 255);
  EXPECT_EQ(CurrentScreen().rows, 25);
  // Going back to 25 rows clears the screen and the report with it, so standard error is the only
  // place left where it can be read.
  EXPECT_EQ(ScreenRows(CurrentScreen()), std::vector<std::string>(25, ""));
  EXPECT_EQ(record.reportLines,
            std::vector<std::string>{"File not found in module QRAIN    at address 1A2F:0E0A"});
}

TEST(Console, AReportOverTheBlackBlockScreenIsWrittenInAColourThatShows) {
  SimulationScript script;
  script.interactive = true;
  script.input = {{1.0, "k"}};
  TextScreen shown;
  // Keeps the last refresh that had 50 rows. After the key at 1.0 seconds the mode is set back and
  // the screen cleared, so looking at the screen after the run would be too late.
  script.onRefresh = [&](double, const TextScreen& screen) {
    if (screen.rows == BlockRows) {
      shown = screen;
    }
  };
  Simulate(script, [] {
    SetTextMode(80, 50);
    // Foreground 0 on black would hide the report, so the error stop has to choose a colour of its
    // own. The printed row of blocks also leaves the position past the end of row 50, where every
    // line end scrolls.
    SetForeground(0);
    MoveCursor(50, 1);
    PrintText(std::string(80, '\xDB'), LineEnd::Without);
    StopWithError(ErrorCode::FileNotFound);
  });
  // The full row scrolled away line by line: the report stands on row 48, in light grey.
  EXPECT_EQ(ScreenRows(shown)[47], "File not found in module QRAIN    at address 1A2F:0E0A");
  EXPECT_EQ(CellAt(shown, 48, 1).attribute, 7);
  EXPECT_EQ(ScreenRows(shown)[49], "Hit any key to return to system");
}

TEST(Console, OnAConsoleTheReportWaitsForOneFreshKey) {
  SimulationScript script;
  script.interactive = true;
  // "a" is already waiting when the report is written and is thrown away; "b" ends the wait,
  // and "c", typed at the same moment, is discarded with the rest.
  script.input = {{0.0, "a"}, {5.0, "b"}, {5.0, "c"}};
  const SimulationRecord record = Simulate(script, [] { StopWithError(ErrorCode::FileNotFound); });
  EXPECT_EQ(record.exitStatus, 255);
  const std::vector<std::string> rows = ScreenRows(CurrentScreen());
  // The position starts at home, so the report's leading line end leaves row 1 empty and puts the
  // words on row 2.
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], "File not found in module QRAIN    at address 1A2F:0E0A");
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3], "Hit any key to return to system");
  EXPECT_EQ(CurrentScreen().printRow, 5);
  std::vector<std::string> taken;
  for (const TimedEvent& timed : record.events) {
    if (timed.event.kind == ConsoleEventKind::KeyTaken) {
      taken.push_back(timed.event.key);
    }
  }
  // The key events show that the discarded keys were really taken from the input, in the order
  // typed, and do not stay waiting there.
  EXPECT_EQ(taken, (std::vector<std::string>{"a", "b", "c"}));
  // Had the early "a" ended the wait, the run would have been over near 0 seconds. The upper bound
  // leaves a little time for the ending after "b".
  EXPECT_GE(SimulatedSeconds(), 5.0);
  EXPECT_LT(SimulatedSeconds(), 5.2);
}

TEST(Console, WhenRedirectedTheReportEndsAtOnce) {
  const SimulationRecord record =
      Simulate({}, [] { StopWithError(ErrorCode::InputPastEndOfFile); });
  EXPECT_EQ(record.exitStatus, 255);
  const std::vector<std::string> rows = ScreenRows(CurrentScreen());
  EXPECT_EQ(rows[1], "Input past end of file in module QRAIN    at address 1A2F:0E3C");
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3], "");
  // The default script is not interactive, so there is no wait for a key and hardly any virtual
  // time passes.
  EXPECT_LT(SimulatedSeconds(), 0.01);
}

// Each code its own words and address, on the screen after a line end and once more on standard
// error, and nothing else.
TEST(Console, EveryCodeWritesItsOwnReportWordForWord) {
  for (const WrittenReport& report : WrittenReports) {
    SCOPED_TRACE(report.line);
    const SimulationRecord record = Simulate({}, [&] { StopWithError(report.code); });
    EXPECT_EQ(record.exitStatus, 255);
    // The whole screen is compared, the empty first row and the empty rows below included, so an
    // extra line anywhere fails the case.
    EXPECT_EQ(ScreenRows(CurrentScreen()), Rows({"", std::string(report.line)}));
    EXPECT_EQ(record.reportLines, std::vector<std::string>{std::string(report.line)});
  }
}

TEST(Console, PollKeyTakesOneKeyPerCallAndNeverWaits) {
  SimulationScript script;
  script.input = {{0.0, "q\x1b[A\r"}};
  std::vector<std::string> keys;
  Simulate(script, [&] {
    // Three keys are waiting and four calls are made: the fourth must give an empty string at
    // once.
    for (int i = 0; i < 4; ++i) {
      keys.push_back(PollKey());
    }
  });
  // The up arrow arrives as three bytes and becomes a zero byte followed by "H". The length 2 has
  // to be given, because a string made from the bare literal would end at the zero byte.
  EXPECT_EQ(keys, (std::vector<std::string>{"q", std::string("\0H", 2), "\r", ""}));
}

// The terminal's replies to the colour query may come after the wait for them is over, among
// keys the viewer types, each in pieces over several reads: the replies are never keys (DA1's
// digits would choose at the start menu) and the keys keep their order.
TEST(Console, LateRepliesAmongTypedKeysGiveOnlyTheKeys) {
  SimulationScript script;
  // The first reply runs from 0.210 to 0.220, where its closing Esc and backslash come in separate
  // reads and "x" follows directly. The arrow key is split at 0.240 and its last byte shares a
  // read with the start of the next reply. The last read holds a whole reply and then the key "1".
  script.input = {
      {0.200, "2"},
      {0.210, "\x1bP1$r0;38:2"},
      {0.215, "::1:2:3m\x1b"},
      {0.220, "\\x"},
      {0.240, "\x1b["},
      {0.245, "A\x1b[?64;1;2;6;9;15;16;"},
      {0.250, "17;18;21;22;28c"},
      {0.260, "\x1b[?1;2c1"},
  };
  std::vector<std::string> keys;
  Simulate(script, [&] {
    // The loop runs well past the last input at 0.260, so a wrong key that comes out late is
    // collected too.
    while (SimulatedSeconds() < 0.5) {
      AwaitClockStepOrKey();
      if (std::string key = PollKey(); !key.empty()) keys.push_back(key);
    }
  });
  EXPECT_EQ(keys, (std::vector<std::string>{"2", "x", std::string("\0H", 2), "1"}));
}

TEST(Console, ALoneEscIsAKeyOnceTheInputHasSettled) {
  SimulationScript script;
  script.input = {{0.0, "\x1b"}};
  std::string first;
  std::string later;
  double settledSeconds = 0;
  Simulate(script, [&] {
    // An Esc may be the start of a longer sequence, so the first poll must hold it back and return
    // nothing.
    first = PollKey();
    while (later.empty()) {
      AwaitClockStepOrKey();
      later = PollKey();
    }
    settledSeconds = SimulatedSeconds();
  });
  EXPECT_EQ(first, "");
  EXPECT_EQ(later, "\x1b");
  EXPECT_GE(settledSeconds, EscapeTimeoutSeconds);
  // The wait has to end when the Esc timeout does, within a millisecond. Sleeping on to the next
  // clock step could give the key later than that.
  EXPECT_LT(settledSeconds, EscapeTimeoutSeconds + 0.001);
}

TEST(Console, TheClockStepsWithTheTimerInHundredths) {
  SimulationScript script;
  // One hour after midnight: the 40 readings cover only about two seconds, so the clock cannot
  // pass midnight and jump back to 0.
  script.startTimeOfDaySeconds = 3600.0;
  std::vector<float> readings;
  Simulate(script, [&] {
    for (int i = 0; i < 40; ++i) {
      readings.push_back(ClockSeconds());
      AwaitClockStep();
    }
  });
  for (size_t i = 1; i < readings.size(); ++i) {
    // The PC timer ticks about 18.2 times a second, or every 5.49 hundredths, so whole hundredths
    // go up by 5 or 6. Rounding both readings first removes the float error, which is far below a
    // hundredth at this size.
    const double stepHundredths = std::nearbyint(static_cast<double>(readings[i]) * 100.0) -
                                  std::nearbyint(static_cast<double>(readings[i - 1]) * 100.0);
    EXPECT_TRUE(stepHundredths == 5 || stepHundredths == 6) << stepHundredths;
  }
  // Each reading is a whole number of hundredths rounded once to float.
  for (const float reading : readings) {
    const double hundredths = std::nearbyint(static_cast<double>(reading) * 100.0);
    // The comparison is exact on purpose: working the reading out in float steps could end on a
    // neighbouring value.
    EXPECT_EQ(reading, static_cast<float>(hundredths / 100.0));
  }
}

TEST(Console, ScriptedReadingsComeFirstAndExactly) {
  SimulationScript script;
  // The values are hundredths of a second: 1000 reads as 10.0 and 2050 as 20.5. The third reading
  // finds the list used up and comes from the simulated clock, which stands at noon, 12 * 3600 =
  // 43200.
  script.clockHundredths = {1000, 2050};
  std::vector<float> readings;
  Simulate(script, [&] {
    readings.push_back(ClockSeconds());
    readings.push_back(ClockSeconds());
    readings.push_back(ClockSeconds());
  });
  EXPECT_EQ(readings[0], 10.0f);
  EXPECT_EQ(readings[1], 20.5f);
  EXPECT_NEAR(readings[2], 43200.0, 0.1);
}

TEST(Console, TheSameSeedGivesTheSameSequenceBelowOne) {
  std::vector<float> first;
  std::vector<float> second;
  Simulate({}, [&] {
    SeedRandom(12345.67);
    for (int i = 0; i < 1000; ++i) {
      first.push_back(RandomUnit());
    }
    // Seeding again in the middle of a run must restart the sequence from its beginning, whatever
    // was drawn before. The 1000 floats are compared exactly.
    SeedRandom(12345.67);
    for (int i = 0; i < 1000; ++i) {
      second.push_back(RandomUnit());
    }
  });
  EXPECT_EQ(first, second);
}

TEST(Console, RandomUnitsSpreadOverTheWholeRangeAndStayBelowOne) {
  double sum = 0;
  float lowest = 1.0f;
  float highest = 0.0f;
  int drawsOfN = 0;
  Simulate({}, [&] {
    SeedRandom(0.0);
    for (int i = 0; i < 200000; ++i) {
      const float unit = RandomUnit();
      sum += unit;
      lowest = std::min(lowest, unit);
      highest = std::max(highest, unit);
      // A draw from 1 to 79 as the scenes make it: never 80.
      const double draw = 1 + std::floor(static_cast<double>(unit) * 79);
      // Only a unit of 1.0 could give 80, as 1 + 79. The largest float below 1 gives a product
      // just under 79, so the draw is 79.
      drawsOfN += draw == 80 ? 1 : 0;
    }
  });
  // The mean of this many even draws strays by only about 0.0006, so 0.01 is a wide margin. About
  // 20 draws are expected in each outermost ten-thousandth, which lets the next two checks ask for
  // values that near the ends.
  EXPECT_NEAR(sum / 200000, 0.5, 0.01);
  EXPECT_LT(lowest, 0.0001f);
  EXPECT_GT(highest, 0.9999f);
  EXPECT_LT(highest, 1.0f);
  EXPECT_EQ(drawsOfN, 0);
}

}  // namespace
