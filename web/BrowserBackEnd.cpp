// The browser back end. The canvas keeps what it was given, so nothing is ever lost and there is
// never a repaint to ask for; the page can always show the 50-row mode, and a viewer is always
// there to read the screen and press keys. The page's keys end a sleep themselves, so nothing
// looks for them meanwhile.
#include "web/BrowserBackEnd.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pc/TimeOfDay.h"
#include "pc/Vga.h"
#include "web/PageKeys.h"

namespace {

// The console refreshes the display at most 70 times a second; a sleep no longer than that may be
// its wait for the next refresh.
constexpr double RefreshSeconds = 1.0 / 70.0;
// The browser's timers count whole milliseconds and fire late rather than early; what is left of a
// wait below one is waited out on the clock, so that the refreshes keep their 70 a second.
constexpr double ShortestSleepSeconds = 0.001;
// How late the page's timers fire is learnt from the waits for the next refresh, and such a wait
// asks for that much less: a page that also draws at the display's refresh runs its timers after
// the drawing, a millisecond or a few late, which would otherwise be added to every one of the
// demo's refreshes, each counted from the one before. A longer sleep (to the clock's next step,
// on a grid of its own) loses nothing by it and asks for its whole length. A lateness past the
// bound (a busy or throttled page) teaches no more than the bound.
constexpr double LongestLeadSeconds = 0.006;
// The lead follows a later timer at once and an earlier one slowly, so that it keeps to the late
// ones, which are the ones that would hold the demo back.
constexpr double LeadRising = 0.5;
constexpr double LeadFalling = 0.05;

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
      originSeconds_(page.NowSeconds() - page.HiddenSeconds()),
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
  const PagePhase phase = PhaseAfterShow(phase_, screen.rows);
  Tell(phase, phase == PagePhase::Menu ? ChoicesByRow(screen) : "");
  return true;
}

void BrowserBackEnd::Tell(PagePhase phase, std::string choices) {
  if (told_ && phase == phase_ && choices == choices_) {
    return;
  }
  told_ = true;
  phase_ = phase;
  choices_ = std::move(choices);
  page_.Tell(PhaseName(phase_), choices_);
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
    std::string pcKey = PcKeyOf(key);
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
  const PagePhase phase = PhaseAfterKey(phase_, key);
  if (phase != phase_) {
    Tell(phase, "");
  }
  return key;
}

KeyboardState BrowserBackEnd::Keyboard() {
  const bool any = !keys_.empty();
  return KeyboardState{any, any, 0};
}

// The time the page spends hidden is left out: a hidden tab holds the demo where it was.
double BrowserBackEnd::MonotonicSeconds() {
  return page_.NowSeconds() - page_.HiddenSeconds() - originSeconds_;
}

double BrowserBackEnd::TimeOfDaySeconds() { return timeOfDayAtOpenSeconds_; }

int32_t BrowserBackEnd::ClockHundredths() {
  clockRead_ = true;
  return HundredthsAt(timeOfDayAtOpenSeconds_ + MonotonicSeconds());
}

// Sleeps in pieces, to draw blinking cells in their other phase when it comes; a wait for the next
// refresh asks the page for less by the lateness of its timers.
//
// A sleep that a key may end, longer than a refresh, with no reading of the PC clock since the
// last such sleep, lasts until a key: the demo reads the clock before every timed wait it sleeps
// in (a pause, the end screen's ten seconds), so it is waiting for a key alone (the question, the
// error's "Hit any key"), and waking at each of the clock's 18.2 steps a second would change
// nothing it sees. A shorter sleep may be the console's wait for its next refresh, and ends on
// time. The canvas takes every screen whole, so no sleep ends for a refresh.
bool BrowserBackEnd::SleepUntil(double untilSeconds, bool wakeOnInput) {
  DrawPending();
  const bool longSleep = untilSeconds - MonotonicSeconds() > RefreshSeconds;
  const double endSeconds = wakeOnInput && longSleep && !clockRead_
                                ? std::numeric_limits<double>::infinity()
                                : untilSeconds;
  for (;;) {
    const double now = MonotonicSeconds();
    const bool blinkVisible = BlinkVisibleAt(now);
    if (shownBlinks_ && blinkVisible != blinkVisible_) {
      Draw(blinkVisible);
    }
    if (now >= endSeconds || (wakeOnInput && page_.KeyWaiting())) {
      break;
    }
    double wakeSeconds = endSeconds;
    if (shownBlinks_) {
      wakeSeconds = std::min(wakeSeconds, NextBlinkTurnSeconds(now));
    }
    const double askSeconds = wakeSeconds - now - (longSleep ? 0 : leadSeconds_);
    if (askSeconds >= ShortestSleepSeconds) {
      page_.Sleep(askSeconds, wakeOnInput);
      if (!longSleep) {
        const double lateSeconds =
            std::clamp(MonotonicSeconds() - (now + askSeconds), 0.0, LongestLeadSeconds);
        const double learning = lateSeconds > leadSeconds_ ? LeadRising : LeadFalling;
        leadSeconds_ += learning * (lateSeconds - leadSeconds_);
      }
    }
  }
  if (longSleep) {
    clockRead_ = false;
  }
  return false;
}

bool BrowserBackEnd::Interactive() { return true; }

// The canvas keeps the last screen, as a terminal does after the demo.
void BrowserBackEnd::Close() { DrawPending(); }

void BrowserBackEnd::ReportLine(std::string_view line) { page_.Report(line); }
