// What the browser back end needs from the page it runs in: a monotonic clock, how long the page
// has been hidden, the time of day, the canvas, the key presses, a sleep that gives the browser
// its turn, and a word of what the visitor can do now. The page itself is JavaScript glue
// (web/EmscriptenPage); the tests give the back end a page of their own.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "web/PageKeys.h"

class BrowserPage {
 public:
  virtual ~BrowserPage() = default;
  // Seconds on a clock that only runs forward (the page's performance.now).
  virtual double NowSeconds() = 0;
  // Seconds that the page has been hidden since it opened, the present hiding included: while
  // hidden, this runs with NowSeconds.
  virtual double HiddenSeconds() = 0;
  // The local time of day now, in seconds since midnight.
  virtual double TimeOfDaySeconds() = 0;
  // Hands 640 x 400 pixels, four bytes each (red, green, blue, alpha), to the canvas, which shows
  // the latest at the display's next refresh.
  virtual void PutPixels(std::span<const uint8_t> rgba) = 0;
  // Whether a keydown has come that TakeKey has not yet taken.
  virtual bool KeyWaiting() = 0;
  // The oldest keydown not yet taken; call only while KeyWaiting.
  virtual PageKey TakeKey() = 0;
  // Gives the browser its turn for about `seconds` (which may be infinite), or less when
  // `wakeOnKey` and a key comes; time that the page spends hidden does not count, so a sleep due
  // while hidden ends when the page shows again.
  virtual void Sleep(double seconds, bool wakeOnKey) = 0;
  // Tells the page what the visitor can do now (PhaseName), and at the question the digit that a
  // tap on each of its rows answers (ChoicesByRow).
  virtual void Tell(std::string_view phase, std::string_view choicesByRow) = 0;
  // A line for the page's console.
  virtual void Report(std::string_view line) = 0;
};
