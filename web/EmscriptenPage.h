// The page the demo runs in when it is built with Emscripten: the canvas, the keydowns and taps
// that the page's script queues, performance.now, the time the page spent hidden and the time of
// day, and sleeps that return to the browser's event loop (under Asyncify) until their moment or
// a key. Natively there is no such page, and this file declares nothing.
#pragma once

#ifdef __EMSCRIPTEN__

#include "web/BrowserPage.h"

class EmscriptenPage final : public BrowserPage {
 public:
  double NowSeconds() override;
  double HiddenSeconds() override;
  double TimeOfDaySeconds() override;
  void PutPixels(std::span<const uint8_t> rgba) override;
  bool KeyWaiting() override;
  PageKey TakeKey() override;
  void Sleep(double seconds, bool wakeOnKey) override;
  void Tell(std::string_view phase, std::string_view choicesByRow) override;
  void Report(std::string_view line) override;
  // Tells the page that the demo ended with `status`, so that it offers to play again.
  void Ended(int status);
};

#endif
