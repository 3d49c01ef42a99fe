// Tick arithmetic of the PC timer.
#include "pc/TimeOfDay.h"

#include <algorithm>
#include <cmath>

int64_t TickOfDay(double secondsSinceMidnight) {
  double withinDay = std::fmod(secondsSinceMidnight, SecondsPerDay);
  if (withinDay < 0) {
    withinDay += SecondsPerDay;
  }
  const auto tick = static_cast<int64_t>(std::floor(withinDay * TimerHz));
  return std::clamp<int64_t>(tick, 0, TicksPerDay - 1);
}

int32_t HundredthsOfTick(int64_t tickOfDay) {
  // hundredths = ticks * 65536 / 1193182 * 100, in whole numbers so no rounding creeps in.
  return static_cast<int32_t>(tickOfDay * 6553600 / 1193182);
}

double NextTickSeconds(double secondsSinceMidnight) {
  const double dayStart = std::floor(secondsSinceMidnight / SecondsPerDay) * SecondsPerDay;
  const int64_t tick = TickOfDay(secondsSinceMidnight);
  if (tick + 1 >= TicksPerDay) {
    return dayStart + SecondsPerDay;
  }
  double next = dayStart + static_cast<double>(tick + 1) / TimerHz;
  // The division may land a hair before the tick's edge; step up until the count has moved.
  while (TickOfDay(next) <= tick && next < dayStart + SecondsPerDay) {
    next = std::nextafter(next, next + 1.0);
  }
  return next;
}

int32_t HundredthsAt(double secondsSinceMidnight) {
  return HundredthsOfTick(TickOfDay(secondsSinceMidnight));
}
