// The back end in a web page: the emulated screen drawn as a VGA showed it on the page's canvas,
// the page's key presses as the PC's keys, the page's clock, which stands still while the page is
// hidden, sleeps that give the browser its turn and wake for nothing the demo does not look at,
// and what the visitor can do now. Everything it does goes through a BrowserPage, so it runs the
// same against a test's page.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/BackEnd.h"
#include "raster/VgaRaster.h"
#include "web/BrowserPage.h"
#include "web/PagePhase.h"

class BrowserBackEnd final : public BackEnd {
 public:
  // Draws with `eight` in the 50-row mode and `sixteen` in the 25-row mode; the page and the
  // glyphs must outlive the back end.
  BrowserBackEnd(BrowserPage& page, GlyphTable eight, GlyphTable sixteen);

  std::string BlockModeRefusal() override;
  bool TakeRepaintRequest() override;
  bool Show(const TextScreen& screen, bool repaint) override;
  bool TakeInput() override;
  std::string TakeKey() override;
  KeyboardState Keyboard() override;
  double MonotonicSeconds() override;
  double TimeOfDaySeconds() override;
  int32_t ClockHundredths() override;
  bool SleepUntil(double untilSeconds, bool wakeOnInput) override;
  bool Interactive() override;
  void Close() override;
  void ReportLine(std::string_view line) override;

 private:
  void DrawPending();
  void Draw(bool blinkVisible);
  void Tell(PagePhase phase, std::string choices);

  BrowserPage& page_;
  GlyphTable eight_;
  GlyphTable sixteen_;
  double originSeconds_ = 0;
  double timeOfDayAtOpenSeconds_ = 0;
  std::deque<std::string> keys_;
  // How much sooner than its moment a sleep asks the page to wake, learnt from its timers.
  double leadSeconds_ = 0;
  // Whether the demo has read the PC clock since the last sleep longer than a refresh.
  bool clockRead_ = false;
  PagePhase phase_ = PagePhase::Menu;
  std::string choices_;
  bool told_ = false;
  // The screen last shown, kept so that its blinking cells can be drawn again in the other phase.
  TextScreen shown_{};
  bool drawPending_ = false;
  bool shownBlinks_ = false;
  bool blinkVisible_ = true;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> rgba_;
};
