// Elapsed time on the time-of-day clock, Pause and the scene clock's test.
#include "timing/Timing.h"

#include "console/Console.h"
#include "pc/TimeOfDay.h"

double ElapsedSeconds(float startSeconds, float nowSeconds) {
  const double elapsedSeconds = static_cast<double>(nowSeconds) - static_cast<double>(startSeconds);
  // The clock falls back to 0 at midnight; the reading after it is then a day further on.
  return elapsedSeconds < 0 ? elapsedSeconds + SecondsPerDay : elapsedSeconds;
}

void Pause(float seconds) {
  const float startSeconds = ClockSeconds();
  // Until more than `seconds` have passed the reading has to change, and it changes only at the
  // clock's next step: sleeping until then reads the same values as spinning would.
  while (ElapsedSeconds(startSeconds, ClockSeconds()) <= seconds) {
    AwaitClockStep();
  }
}

bool SceneTimeIsUp(float startSeconds) {
  return ElapsedSeconds(startSeconds, ClockSeconds()) > SceneSeconds;
}
