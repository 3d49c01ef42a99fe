// Pause, elapsed time across midnight and the scene clock's strict limit.
#include <gtest/gtest.h>

#include <cmath>

#include "console/Console.h"
#include "tests/support/Simulate.h"
#include "timing/Timing.h"

namespace {

// Checks the elapsed-time arithmetic on plain values, then runs the pause and the scene limit
// inside Simulate, whose script sets the clock's readings or its starting time of day. The lambdas
// leave what they measure in locals captured by reference, and the expectations read those after
// Simulate returns. Scripted readings are in hundredths of a second, the tested functions in
// seconds.
struct ElapsedCase {
  float startSeconds;
  float nowSeconds;
  double expectedSeconds;
};

TEST(Timing, ElapsedSecondsIsFormedInDoubleAndAddsADayAfterMidnight) {
  // In the last row the clock has wrapped, so a day is added: 0.05 + 86400 - 86399.9375 (the float
  // nearest 86399.94) is 0.1125. Rounding the sum to float on the way would give 0.109375.
  const ElapsedCase cases[] = {
      {10.0f, 10.5f, 0.5},
      {100.0f, 110.0f, 10.0},
      {5.0f, 5.0f, 0.0},
      // 0.3 as a float is not 0.3: the difference must not be rounded back to float.
      {43200.0f, 43200.3f, static_cast<double>(43200.3f) - 43200.0},
      {86399.94f, 0.05f, static_cast<double>(0.05f) + 86400.0 - static_cast<double>(86399.94f)},
  };
  for (const ElapsedCase& c : cases) {
    EXPECT_DOUBLE_EQ(ElapsedSeconds(c.startSeconds, c.nowSeconds), c.expectedSeconds)
        << c.startSeconds << " to " << c.nowSeconds;
  }
}

TEST(Timing, PauseEndsOnlyWhenStrictlyMoreHasPassed) {
  SimulationScript script;
  // The start reading, one exactly 0.5 s later (goes on), then one past it (ends).
  script.clockHundredths = {1000, 1050, 1055, 9999};
  const SimulationRecord record = Simulate(script, [] { Pause(0.5f); });
  // 10.50 - 10.00 is not more than 0.5, 10.55 - 10.00 is, so the fourth reading stays unused.
  EXPECT_EQ(record.clockReads, 3);
}

TEST(Timing, PauseZeroWaitsForTheNextStepOfTheClock) {
  float before = 0;
  float after = 0;
  double sleptSeconds = 0;
  Simulate({}, [&] {
    before = ClockSeconds();
    const double startSeconds = SimulatedSeconds();
    Pause(0.0f);
    sleptSeconds = SimulatedSeconds() - startSeconds;
    after = ClockSeconds();
  });
  // A step of 1/18.2 s is about 5.49 hundredths, seen as 5 or 6 in whole hundredths; rounding
  // removes the float error.
  const double stepHundredths = std::nearbyint((static_cast<double>(after) - before) * 100.0);
  EXPECT_TRUE(stepHundredths == 5 || stepHundredths == 6) << stepHundredths;
  EXPECT_GT(sleptSeconds, 0.0);
  EXPECT_LE(sleptSeconds, 1.0 / 18.2);
}

TEST(Timing, APauseAcrossMidnightEnds) {
  SimulationScript script;
  // Midnight falls 0.2 s into the pause, so the later readings are smaller than the first.
  script.startTimeOfDaySeconds = 86399.8;
  double sleptSeconds = 0;
  Simulate(script, [&] {
    const double startSeconds = SimulatedSeconds();
    Pause(0.5f);
    sleptSeconds = SimulatedSeconds() - startSeconds;
  });
  EXPECT_GT(sleptSeconds, 0.5);
  EXPECT_LT(sleptSeconds, 0.5 + 2 / 18.2);
}

TEST(Timing, TheSceneClockGoesOnAtExactlyTenSeconds) {
  SimulationScript script;
  // 110.00 - 100 is exactly the limit, 110.05 - 100 is past it.
  script.clockHundredths = {11000, 11005};
  bool atTen = true;
  bool pastTen = false;
  Simulate(script, [&] {
    atTen = SceneTimeIsUp(100.0f);
    pastTen = SceneTimeIsUp(100.0f);
  });
  EXPECT_FALSE(atTen);
  EXPECT_TRUE(pastTen);
}

}  // namespace
