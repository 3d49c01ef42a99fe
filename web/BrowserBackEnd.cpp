// The browser back end. The canvas keeps what it was given, so nothing is ever lost and there is
// never a repaint to ask for; the page can always show the 50-row mode, and a viewer is always
// there to read the screen and press keys.
#include "web/BrowserBackEnd.h"

#include <algorithm>

#include "pc/TimeOfDay.h"
#include "pc/Vga.h"
#include "web/PageKeys.h"

namespace {

// A sleep that a key may end looks at the keys this often; the browser queues them meanwhile.
constexpr double KeyLookSeconds = 0.02;
// The browser's timers count whole milliseconds and fire late rather than early; what is left of a
// wait below one is waited out on the clock, so that the refreshes keep their 70 a second.
constexpr double ShortestSleepSeconds = 0.001;

bool AnyBlinks(const TextScreen& screen) {
  const auto cells = static_cast<size_t>(screen.rows) * ScreenColumns;
  return std::any_of(screen.cells.begin(),
                     screen.cells.begin() + static_cast<std::ptrdiff_t>(cells),
                     [](const ScreenCell& cell) { return BlinkOf(cell.attribute) != 0; });
}

}  // namespace

BrowserBackEnd::BrowserBackEnd(BrowserPage& page, GlyphTable eight, GlyphTable sixteen)
    : page_(page),
      eight_(eight),
      sixteen_(sixteen),
      originSeconds_(page.NowSeconds()),
      timeOfDayAtOpenSeconds_(page.TimeOfDaySeconds()),
      pixels_(static_cast<size_t>(VgaPixels)),
      rgba_(static_cast<size_t>(VgaPixels) * 4) {}

std::string BrowserBackEnd::BlockModeRefusal() { return ""; }

bool BrowserBackEnd::TakeRepaintRequest() { return false; }

// The screen is drawn when the demo next gives the browser its turn, which is when the canvas can
// show it, so that the drawing falls inside the wait for the next refresh rather than after it.
bool BrowserBackEnd::Show(const TextScreen& screen, bool /*repaint*/) {
  shown_ = screen;
  shownBlinks_ = AnyBlinks(screen);
  drawPending_ = true;
  return true;
}

void BrowserBackEnd::DrawPending() {
  if (drawPending_) {
    Draw(BlinkVisibleAt(MonotonicSeconds()));
  }
}

void BrowserBackEnd::Draw(bool blinkVisible) {
  drawPending_ = false;
  blinkVisible_ = blinkVisible;
  const GlyphTable& glyphs = CellHeightOf(shown_) == eight_.height ? eight_ : sixteen_;
  if (RasterizeScreen(shown_, glyphs, blinkVisible, pixels_)) {
    PaletteToRgba(pixels_, rgba_);
    page_.PutPixels(rgba_);
  }
}

bool BrowserBackEnd::TakeInput() {
  bool any = false;
  while (page_.KeyWaiting()) {
    const PageKey key = page_.TakeKey();
    std::string pcKey = PcKeyOf(key.key, key.control);
    if (!pcKey.empty()) {
      keys_.push_back(std::move(pcKey));
      any = true;
    }
  }
  return any;
}

std::string BrowserBackEnd::TakeKey() {
  if (keys_.empty()) {
    return "";
  }
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

KeyboardState BrowserBackEnd::Keyboard() {
  const bool any = !keys_.empty();
  return KeyboardState{any, any, 0};
}

double BrowserBackEnd::MonotonicSeconds() { return page_.NowSeconds() - originSeconds_; }

double BrowserBackEnd::TimeOfDaySeconds() { return timeOfDayAtOpenSeconds_; }

int32_t BrowserBackEnd::ClockHundredths() {
  return HundredthsAt(timeOfDayAtOpenSeconds_ + MonotonicSeconds());
}

// Sleeps in pieces: to look at the keys when a key may end the sleep, and to draw blinking cells
// in their other phase when it comes.
void BrowserBackEnd::SleepUntil(double untilSeconds, bool wakeOnInput) {
  DrawPending();
  for (;;) {
    const double now = MonotonicSeconds();
    const bool blinkVisible = BlinkVisibleAt(now);
    if (shownBlinks_ && blinkVisible != blinkVisible_) {
      Draw(blinkVisible);
    }
    if (now >= untilSeconds || (wakeOnInput && page_.KeyWaiting())) {
      return;
    }
    double wakeSeconds = untilSeconds;
    if (wakeOnInput) {
      wakeSeconds = std::min(wakeSeconds, now + KeyLookSeconds);
    }
    if (shownBlinks_) {
      wakeSeconds = std::min(wakeSeconds, NextBlinkTurnSeconds(now));
    }
    if (wakeSeconds - now >= ShortestSleepSeconds) {
      page_.Sleep(wakeSeconds - now);
    }
  }
}

bool BrowserBackEnd::Interactive() { return true; }

// The canvas keeps the last screen, as a terminal does after the demo.
void BrowserBackEnd::Close() { DrawPending(); }

void BrowserBackEnd::ReportLine(std::string_view line) { page_.Report(line); }
