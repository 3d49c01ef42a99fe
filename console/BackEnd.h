// The seam between the console and the machine that shows it. The console keeps the emulated
// screen, the refresh rhythm and the rules of the PC's services; a back end shows the screen,
// reads the keys, keeps the time and gives the display back at the end. Three exist: the real
// terminal, a simulation in virtual time, and a web page's canvas.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/TextScreen.h"

// What waits on the keyboard: nothing; a key (or bytes that make none) that can be taken now; or
// the start of a key that counts as complete at `settleSeconds` on the monotonic clock.
struct KeyboardState {
  bool any = false;
  bool takeable = false;
  double settleSeconds = 0;
};

class BackEnd {
 public:
  virtual ~BackEnd() = default;

  // The display.
  // Empty when the display can show the 50-row mode now; else one line that says why not.
  virtual std::string BlockModeRefusal() = 0;
  // True once after the display lost what it showed (a resize, a return from a stop).
  virtual bool TakeRepaintRequest() = 0;
  // Brings the display to `screen`, in one piece of output; with `repaint`, it lays out anew and
  // paints everything. False when the display cannot take a refresh yet (a slow terminal has not
  // shown the last one): the screen is to be offered again at a later refresh, as it then stands.
  virtual bool Show(const TextScreen& screen, bool repaint) = 0;

  // The keyboard.
  // Takes in the input that has arrived, without waiting; true when there was any.
  virtual bool TakeInput() = 0;
  // The next whole key of the input taken in: a character (1 byte) or a zero byte and a scan code;
  // empty when none is ready.
  virtual std::string TakeKey() = 0;
  virtual KeyboardState Keyboard() = 0;

  // The clock.
  // Seconds on a clock that only runs forward, counted from the moment the back end opened.
  virtual double MonotonicSeconds() = 0;
  // The local time of day in seconds since midnight at the moment the back end opened.
  virtual double TimeOfDaySeconds() = 0;
  // The time-of-day clock as the PC reports it: hundredths of a second since midnight, stepping
  // with the timer's 18.2 ticks a second.
  virtual int32_t ClockHundredths() = 0;
  // Sleeps until the monotonic clock reaches `untilSeconds`, or less long: when input arrives and
  // `wakeOnInput` is set, or when the display needs attention. True when it ends early because the
  // display, which could not take the last refresh whole, can take more now: the screen is then
  // to be offered again at once rather than at the next refresh.
  virtual bool SleepUntil(double untilSeconds, bool wakeOnInput) = 0;

  // The end.
  // Whether a viewer can read the screen and answer it: the keyboard input and the screen output
  // are both terminals (not redirected), and the terminal shows the screen, not a notice that it
  // is too small.
  virtual bool Interactive() = 0;
  // Gives the display back as it was found, after the last refresh; safe to call more than once.
  virtual void Close() = 0;
  // Writes one line on the standard error stream; called after Close.
  virtual void ReportLine(std::string_view line) = 0;
};
