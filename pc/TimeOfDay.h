// The PC's time of day: the timer ticks 1193182 / 65536 times a second (about 18.2), and the time
// in hundredths of a second follows the tick count, so it steps by 5 or 6 hundredths at a time.
#pragma once

#include <cstdint>

constexpr double TimerHz = 1193182.0 / 65536.0;
constexpr int64_t TicksPerDay = 1573040;  // 0x1800B0
constexpr double SecondsPerDay = 86400.0;

// The tick count since midnight at a moment given in seconds since midnight (any value; whole
// days are taken off).
int64_t TickOfDay(double secondsSinceMidnight);

// The time of day in hundredths of a second that the PC reports during a tick.
int32_t HundredthsOfTick(int64_t tickOfDay);

// The time of day in hundredths that the PC reports at a moment in seconds since midnight.
int32_t HundredthsAt(double secondsSinceMidnight);

// The first moment, in seconds since the same midnight as `secondsSinceMidnight`, at which the
// tick count is greater than it is at `secondsSinceMidnight`.
double NextTickSeconds(double secondsSinceMidnight);
