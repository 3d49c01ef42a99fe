// What the browser back end needs from the page it runs in: a monotonic clock and the time of day,
// the canvas, the key presses, and a sleep that gives the browser its turn. The page itself is
// JavaScript glue (web/EmscriptenPage); the tests give the back end a page of their own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// One keydown: the browser's name of the key and whether Ctrl was held.
struct PageKey {
  std::string key;
  bool control = false;
};

class BrowserPage {
 public:
  virtual ~BrowserPage() = default;
  // Seconds on a clock that only runs forward (the page's performance.now).
  virtual double NowSeconds() = 0;
  // The local time of day now, in seconds since midnight.
  virtual double TimeOfDaySeconds() = 0;
  // Puts 640 x 400 pixels, four bytes each (red, green, blue, alpha), on the canvas.
  virtual void PutPixels(std::span<const uint8_t> rgba) = 0;
  // Whether a keydown has come that TakeKey has not yet taken.
  virtual bool KeyWaiting() = 0;
  // The oldest keydown not yet taken; call only while KeyWaiting.
  virtual PageKey TakeKey() = 0;
  // Gives the browser its turn for about `seconds`: its events and timers run meanwhile.
  virtual void Sleep(double seconds) = 0;
  // A line for the page's console.
  virtual void Report(std::string_view line) = 0;
};
