// The back end in a web page: the emulated screen drawn as a VGA showed it on the page's canvas,
// the page's key presses as the PC's keys, the page's clock, and sleeps that give the browser its
// turn. Everything it does goes through a BrowserPage, so it runs the same against a test's page.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/BackEnd.h"
#include "raster/VgaRaster.h"
#include "web/BrowserPage.h"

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
  void SleepUntil(double untilSeconds, bool wakeOnInput) override;
  bool Interactive() override;
  void Close() override;
  void ReportLine(std::string_view line) override;

 private:
  void DrawPending();
  void Draw(bool blinkVisible);

  BrowserPage& page_;
  GlyphTable eight_;
  GlyphTable sixteen_;
  double originSeconds_ = 0;
  double timeOfDayAtOpenSeconds_ = 0;
  std::deque<std::string> keys_;
  // The screen last shown, kept so that its blinking cells can be drawn again in the other phase.
  TextScreen shown_{};
  bool drawPending_ = false;
  bool shownBlinks_ = false;
  bool blinkVisible_ = true;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> rgba_;
};
