// The PC's time of day in hundredths: exact readings early and late in the first ticks after
// midnight, where truncating the tick's hundredths and rounding them differ, and at the day's end.
#include "pc/TimeOfDay.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A moment `fraction` of the way through tick `tick` after midnight, plus `days` whole days.
double WithinTick(int64_t tick, double fraction, int days = 0) {
  return days * SecondsPerDay + (static_cast<double>(tick) + fraction) / TimerHz;
}

TEST(TimeOfDay, HundredthsAreTheTickCountsTimeCutDown) {
  struct Case {
    const char* name;
    double seconds;
    int32_t hundredths;
  };
  // A tick lasts 5.49 hundredths: ticks 2 and 4 begin at 10.99 and 21.97, which a reading rounded
  // to the nearest hundredth would give as 11 and 22. Late in a tick the count is still that
  // tick's, not the next one's.
  const Case cases[] = {
      {"midnight", 0.0, 0},
      {"early in tick 1", WithinTick(1, 0.1), 5},
      {"late in tick 1", WithinTick(1, 0.9), 5},
      {"early in tick 2", WithinTick(2, 0.1), 10},
      {"late in tick 2", WithinTick(2, 0.9), 10},
      {"early in tick 3", WithinTick(3, 0.1), 16},
      {"late in tick 3", WithinTick(3, 0.9), 16},
      {"early in tick 4", WithinTick(4, 0.1), 21},
      {"late in tick 4", WithinTick(4, 0.9), 21},
      {"tick 2 a day later", WithinTick(2, 0.5, 1), 10},
      // The day's last tick, 1573039, reads 86399.79 s, and its count stands until midnight: the
      // last 0.15 s of the day would be tick 1573040, which the count never reaches.
      {"the day's last tick", WithinTick(TicksPerDay - 1, 0.5), 8639979},
      {"a moment before midnight", SecondsPerDay - 0.001, 8639979},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HundredthsAt(c.seconds), c.hundredths) << c.name;
  }
}

}  // namespace
