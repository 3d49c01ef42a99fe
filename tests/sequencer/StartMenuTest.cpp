// The start menu and the end screen on the simulated console, and how soon each sees a key.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/Console.h"
#include "pc/TimeOfDay.h"
#include "sequencer/EndScreen.h"
#include "sequencer/StartMenu.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Simulate.h"

namespace {

const std::vector<std::string> EndRows = {
    "You have been experiencing \"Forty ticks of quiet rain\", a demo from Vortalune.",
    "",
    "Making this demo was better than spending the same",
    "amount of time watching Bingolotto...",
    "",
};

std::vector<std::string> Top(const TextScreen& screen, size_t rows) {
  std::vector<std::string> all = ScreenRows(screen);
  all.resize(rows);
  return all;
}

std::vector<std::string> Menus(int times) {
  std::vector<std::string> rows;
  for (int i = 0; i < times; ++i) {
    rows.insert(rows.end(), {"Enter your choise:", "(1) No screen.", "(2) No sound."});
  }
  rows.push_back("");
  return rows;
}

TEST(StartMenu, OtherKeysAskAgainBelowAndTwoStartsTheDemo) {
  SimulationScript script;
  // Lower case, an arrow key (a two-byte key text) and then "2", typed in quick succession.
  script.input = {{1.0, "x"}, {1.1, "\x1b[A"}, {1.2, "2"}};
  bool returned = false;
  TextScreen screen;
  Simulate(script, [&] {
    StartMenu();
    returned = true;
    screen = CurrentScreen();
  });
  EXPECT_TRUE(returned);
  EXPECT_EQ(Top(screen, 10), Menus(3));
  EXPECT_EQ(screen.printRow, 10);
}

TEST(StartMenu, TheQuestionScrollsOnceTheBottomIsReached) {
  SimulationScript script;
  for (int i = 0; i < 9; ++i) {
    script.input.push_back({0.5 + i * 0.1, "z"});
  }
  script.input.push_back({2.0, "2"});
  TextScreen screen;
  Simulate(script, [&] {
    StartMenu();
    screen = CurrentScreen();
  });
  // Ten questions are 30 lines; the last 24 stay, and the print position is on the blank bottom
  // row.
  const std::vector<std::string> rows = ScreenRows(screen);
  EXPECT_EQ(rows[0], "Enter your choise:");
  EXPECT_EQ(rows[21], "Enter your choise:");
  EXPECT_EQ(rows[23], "(2) No sound.");
  EXPECT_EQ(rows[24], "");
  EXPECT_EQ(screen.printRow, 25);
}

TEST(StartMenu, OneKeepsTheMenuFiftySecondsThenShowsTheEndScreenClearsAndEnds) {
  SimulationScript script;
  script.input = {{1.0, "1"}};
  std::vector<std::string> menuAtFortyNine;
  bool sawEndScreen = false;
  script.onRefresh = [&](double atSeconds, const TextScreen& screen) {
    if (atSeconds < 50.9) {
      menuAtFortyNine = Top(screen, 4);
    }
    sawEndScreen = sawEndScreen || Top(screen, 5) == EndRows;
  };
  const SimulationRecord record = Simulate(script, [] { StartMenu(); });
  EXPECT_EQ(record.exitStatus, 0);
  EXPECT_EQ(menuAtFortyNine, Menus(1));
  EXPECT_TRUE(sawEndScreen);
  EXPECT_EQ(ScreenRows(CurrentScreen()), std::vector<std::string>(25, ""));
  // Fifty seconds of menu and ten of end screen, each a little more.
  EXPECT_GT(SimulatedSeconds(), 61.0);
  EXPECT_LT(SimulatedSeconds(), 61.3);
}

TEST(StartMenu, TheFiftySecondWaitGoesOnAtExactlyFifty) {
  SimulationScript script;
  script.input = {{0.0, "1"}};
  // The wait's start, a reading exactly 50 s later, one past it; then the end screen's start.
  script.clockHundredths = {1000, 6000, 6005, 6010};
  int64_t readsAtEndScreen = -1;
  script.onRefresh = [&](double, const TextScreen& screen) {
    if (readsAtEndScreen < 0 && Top(screen, 1)[0] == EndRows[0]) {
      readsAtEndScreen = SimulationResult().clockReads;
    }
  };
  Simulate(script, [] { StartMenu(); });
  EXPECT_EQ(readsAtEndScreen, 4);
}

TEST(StartMenu, AKeyTypedDuringTheWaitCutsTheEndScreenShort) {
  SimulationScript script;
  script.input = {{1.0, "1"}, {20.0, "k"}};
  const SimulationRecord record = Simulate(script, [] { StartMenu(); });
  EXPECT_EQ(record.exitStatus, 0);
  EXPECT_GT(SimulatedSeconds(), 51.0);
  EXPECT_LT(SimulatedSeconds(), 51.3);
}

TEST(EndScreen, ShowsItsFiveRowsAndLeavesThePrintPositionOnRowSix) {
  TextScreen screen;
  Simulate({}, [&] {
    SetTextMode(80, 50);
    SetForeground(0);
    EndScreen();
    screen = CurrentScreen();
  });
  EXPECT_EQ(screen.rows, 25);
  EXPECT_EQ(Top(screen, 6),
            (std::vector<std::string>{EndRows[0], "", EndRows[2], EndRows[3], "", ""}));
  EXPECT_EQ(EndRows[0].size(), 78u);
  EXPECT_EQ(CellAt(screen, 1, 1).attribute, 7);
  EXPECT_EQ(screen.printRow, 6);
  EXPECT_EQ(screen.printColumn, 1);
}

TEST(EndScreen, WaitsMoreThanTenSecondsWithoutAKey) {
  double shownSeconds = 0;
  Simulate({}, [&] {
    const double startSeconds = SimulatedSeconds();
    EndScreen();
    shownSeconds = SimulatedSeconds() - startSeconds;
  });
  EXPECT_GT(shownSeconds, 10.0);
  EXPECT_LT(shownSeconds, 10.0 + 1 / 18.2);
}

TEST(EndScreen, GoesOnAtExactlyTenSeconds) {
  SimulationScript script;
  script.clockHundredths = {5000, 6000, 6000, 6005, 1};
  Simulate(script, [] { EndScreen(); });
  EXPECT_EQ(SimulationResult().clockReads, 4);
}

TEST(EndScreen, AKeyEndsOnlyTheWaitAndUsesUpOneKey) {
  SimulationScript script;
  script.input = {{3.0, "ab"}};
  std::string left;
  double shownSeconds = 0;
  Simulate(script, [&] {
    EndScreen();
    shownSeconds = SimulatedSeconds();
    left = PollKey();
  });
  EXPECT_GT(shownSeconds, 3.0);
  EXPECT_LT(shownSeconds, 3.1);
  EXPECT_EQ(left, "b");
  EXPECT_EQ(Top(CurrentScreen(), 1)[0], EndRows[0]);
}

struct WaitingForAKey {
  const char* name;
  std::function<void()> routine;  // returns, or ends the program, once it has the key
};

// The menu and the end screen poll the keyboard and sleep only until the clock's next step or a
// key, whichever comes first: a key is seen within the same step of the 18.2 Hz clock it came in,
// wherever in the step it comes, and never before it came.
TEST(KeysAreSeen, WithinTheClockStepTheyCameIn) {
  const WaitingForAKey waits[] = {{"menu", [] { StartMenu(); }},
                                  {"end screen", [] { EndScreen(); }}};
  SimulationScript script;
  const double dayStart = script.startTimeOfDaySeconds;
  // A step of the clock that begins a little after one second, and the one after it.
  const double stepStart = NextTickSeconds(dayStart + 1.0) - dayStart;
  const double nextStep = NextTickSeconds(dayStart + stepStart) - dayStart;
  for (const WaitingForAKey& wait : waits) {
    for (const double arrival :
         {stepStart + 0.0005, (stepStart + nextStep) / 2, nextStep - 0.0005}) {
      SCOPED_TRACE(std::string(wait.name) + ", the key at " + std::to_string(arrival) + " s");
      script.input = {{arrival, "2"}};
      const SimulationRecord record = Simulate(script, wait.routine);
      const std::vector<double> taken = EventTimes(record, ConsoleEventKind::KeyTaken);
      ASSERT_EQ(taken.size(), 1u);
      EXPECT_GE(taken[0], arrival);
      EXPECT_EQ(TickOfDay(dayStart + taken[0]), TickOfDay(dayStart + arrival))
          << "seen at " << taken[0] << " s, after the clock's step at " << nextStep << " s";
    }
  }
}

}  // namespace
