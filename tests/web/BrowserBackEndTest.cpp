// The browser back end against a page of the test's own, in virtual time: what reaches the canvas
// and when, the keys, the clock and the hidden page, the sleeps, what the page is told, and the
// whole demo stopped by a key, waiting at the question and hidden for a while.
#include "web/BrowserBackEnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "pc/TimeOfDay.h"
#include "sequencer/Demo.h"
#include "tests/support/ScreenText.h"

namespace {

// A page in virtual time: a sleep moves the clock on, and so does every reading a little, as a
// real clock runs on while it is read; keys arrive at their moments and end a sleep that a key
// may end; the page may be hidden for a while, and a sleep due meanwhile ends when it shows
// again; the canvas keeps every picture put on it, and the page keeps what it was told.
class FakePage final : public BrowserPage {
 public:
  static constexpr double Opened = 100;  // the page was opened a while ago
  double now = Opened;
  double timeOfDay = 3600.25;
  std::vector<std::pair<double, PageKey>> keysToCome;  // at seconds after the start
  std::pair<double, double> hidden{-1, -1};            // from, to, in seconds after the start
  double lateSeconds = 0.0003;                         // how late each timer fires
  std::deque<PageKey> keys;
  std::vector<std::vector<uint8_t>> canvas;
  std::vector<double> putAt;
  std::vector<double> sleeps;  // as asked
  std::vector<double> wakes;   // when each sleep ended, in seconds after the start
  std::vector<std::pair<std::string, std::string>> told;
  std::vector<std::string> reports;

  double NowSeconds() override {
    now += 1e-6;
    return now;
  }
  double HiddenSeconds() override {
    const double at = now - Opened;
    if (at < hidden.first) return 0;
    return std::max(0.0, std::min(at, hidden.second) - hidden.first);
  }
  double TimeOfDaySeconds() override { return timeOfDay; }
  void PutPixels(std::span<const uint8_t> rgba) override {
    canvas.emplace_back(rgba.begin(), rgba.end());
    putAt.push_back(now - 100);
  }
  bool KeyWaiting() override {
    Arrive();
    return !keys.empty();
  }
  PageKey TakeKey() override {
    PageKey key = keys.front();
    keys.pop_front();
    return key;
  }
  void Sleep(double seconds, bool wakeOnKey) override {
    sleeps.push_back(seconds);
    double end = now + std::floor(seconds * 1000) / 1000 + lateSeconds;  // whole ms, a little late
    if (wakeOnKey && !keysToCome.empty()) {
      end = std::min(end, Opened + keysToCome.front().first);
    }
    if (std::isinf(end)) {
      // It would never end: the test fails here rather than hang.
      throw std::runtime_error("a sleep without end and no key to come, at " +
                               std::to_string(now - Opened) + " s");
    }
    if (end - Opened >= hidden.first && end - Opened < hidden.second) {
      end = Opened + hidden.second;
    }
    now = std::max(now, end);
    wakes.push_back(now - Opened);
  }
  void Tell(std::string_view phase, std::string_view choices) override {
    told.emplace_back(phase, choices);
  }
  void Report(std::string_view line) override { reports.emplace_back(line); }

 private:
  void Arrive() {
    while (!keysToCome.empty() && keysToCome.front().first <= now - 100) {
      keys.push_back(keysToCome.front().second);
      keysToCome.erase(keysToCome.begin());
    }
  }
};

// Glyphs whose rows are all the character byte, so a pixel says which bit drew it.
std::vector<uint8_t> BytePatternGlyphs(int16_t height) {
  std::vector<uint8_t> rows;
  for (int byte = 0; byte < 256; ++byte)
    rows.insert(rows.end(), static_cast<size_t>(height), static_cast<uint8_t>(byte));
  return rows;
}

struct Fixture {
  FakePage page;
  std::vector<uint8_t> eight = BytePatternGlyphs(8);
  std::vector<uint8_t> sixteen = BytePatternGlyphs(16);
  BrowserBackEnd display{page, GlyphTable{8, eight}, GlyphTable{16, sixteen}};
};

uint32_t RgbAt(const std::vector<uint8_t>& rgba, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * VgaWidth + static_cast<size_t>(x)) * 4;
  EXPECT_EQ(rgba[at + 3], 255);
  return (uint32_t{rgba[at]} << 16) | (uint32_t{rgba[at + 1]} << 8) | rgba[at + 2];
}

TextScreen OneCell(int16_t rows, int16_t row, ScreenCell cell) {
  TextScreen screen;
  screen.rows = rows;
  screen.cells[static_cast<size_t>((row - 1) * ScreenColumns)] = cell;
  return screen;
}

// A screen is drawn once, when the demo next sleeps, in the glyphs of its mode and the VGA's
// colours: row 2 starts 16 pixels down in the 25-row mode and 8 in the 50-row mode.
TEST(BrowserBackEnd, DrawsTheScreenWhenTheDemoSleeps) {
  for (const int16_t rows : {NormalRows, BlockRows}) {
    Fixture f;
    EXPECT_TRUE(f.display.Show(OneCell(rows, 2, {0x80, 0x1E}), false));
    EXPECT_TRUE(f.page.canvas.empty());
    f.display.SleepUntil(f.display.MonotonicSeconds() + 0.05, false);
    ASSERT_EQ(f.page.canvas.size(), 1u) << rows;
    const int top = 400 / rows;
    EXPECT_EQ(RgbAt(f.page.canvas[0], 0, top), PackedRgb(14)) << rows;
    EXPECT_EQ(RgbAt(f.page.canvas[0], 1, top), PackedRgb(1)) << rows;
    // Row 1 holds blanks in 7 on 0, whose made-up glyph is the byte 32: bit 5 is ink.
    EXPECT_EQ(RgbAt(f.page.canvas[0], 2, top - 1), PackedRgb(7)) << rows;
    EXPECT_EQ(RgbAt(f.page.canvas[0], 1, top - 1), PackedRgb(0)) << rows;
    f.display.SleepUntil(f.display.MonotonicSeconds() + 0.05, false);
    EXPECT_EQ(f.page.canvas.size(), 1u) << "nothing new to draw";
  }
}

// The last screen reaches the canvas at the end even when the demo does not sleep again.
TEST(BrowserBackEnd, CloseDrawsTheLastScreen) {
  Fixture f;
  f.display.Show(OneCell(25, 1, {0xDB, 0x04}), false);
  f.display.Close();
  ASSERT_EQ(f.page.canvas.size(), 1u);
  EXPECT_EQ(RgbAt(f.page.canvas[0], 3, 3), PackedRgb(4));
}

// Blinking cells are drawn again at every change of phase, 16/70 s apart, while the demo sleeps.
TEST(BrowserBackEnd, BlinkingCellsBlinkWhileTheDemoSleeps) {
  Fixture f;
  f.display.Show(OneCell(25, 1, {0x80, 0x8C}), false);
  f.display.SleepUntil(1.0, false);
  std::vector<uint32_t> inks;
  for (const auto& picture : f.page.canvas) inks.push_back(RgbAt(picture, 0, 0));
  EXPECT_EQ(inks, (std::vector<uint32_t>{PackedRgb(12), PackedRgb(0), PackedRgb(12), PackedRgb(0),
                                         PackedRgb(12)}));
  for (size_t i = 1; i < f.page.putAt.size(); ++i) {
    EXPECT_NEAR(f.page.putAt[i], static_cast<double>(i) * 16 / 70, 0.002) << i;
  }
}

// Keys become the PC's keys in their order; keys that make none are dropped.
TEST(BrowserBackEnd, KeysArriveAsThePcsKeys) {
  Fixture f;
  f.page.keys = {{"2", "Digit2"},
                 {"Shift", "ShiftLeft"},
                 {"ArrowUp", "ArrowUp"},
                 {"c", "KeyC", true},
                 {"\u00E9", "Digit2"}};
  EXPECT_TRUE(f.display.TakeInput());
  EXPECT_TRUE(f.display.Keyboard().takeable);
  EXPECT_EQ(f.display.TakeKey(), "2");
  EXPECT_EQ(f.display.TakeKey(), std::string("\0H", 2));
  EXPECT_EQ(f.display.TakeKey(), "\x03");
  EXPECT_EQ(f.display.TakeKey(), "2");  // the key marked 2 on a French keyboard
  EXPECT_EQ(f.display.TakeKey(), "");
  EXPECT_FALSE(f.display.Keyboard().any);
  f.page.keys = {{"Shift", "ShiftRight"}};
  EXPECT_FALSE(f.display.TakeInput());
}

// The clock counts from the opening; the PC clock is the time of day at the opening moved on.
TEST(BrowserBackEnd, ClockCountsFromTheOpening) {
  Fixture f;
  EXPECT_NEAR(f.display.MonotonicSeconds(), 0, 1e-5);
  EXPECT_EQ(f.display.TimeOfDaySeconds(), 3600.25);
  f.page.now += 2.5;
  EXPECT_NEAR(f.display.MonotonicSeconds(), 2.5, 1e-5);
  EXPECT_EQ(f.display.TimeOfDaySeconds(), 3600.25);
  EXPECT_EQ(f.display.ClockHundredths(), HundredthsAt(3602.75));
}

// A sleep lasts until its moment and not past it by more than the page's lateness; a key ends one
// that a key may end at once; no sleep asks the page for less than a millisecond.
TEST(BrowserBackEnd, SleepsUntilTheirMomentOrAKey) {
  Fixture f;
  f.display.SleepUntil(0.5, false);
  EXPECT_GE(f.display.MonotonicSeconds(), 0.5);
  EXPECT_LT(f.display.MonotonicSeconds(), 0.5 + 0.001);

  f.page.keysToCome = {{0.8, {"x", "KeyX"}}};
  f.display.SleepUntil(2.0, true);
  EXPECT_GE(f.display.MonotonicSeconds(), 0.8);
  EXPECT_LT(f.display.MonotonicSeconds(), 0.8 + 0.001);
  EXPECT_TRUE(f.display.TakeInput());
  EXPECT_EQ(f.display.TakeKey(), "x");

  f.display.SleepUntil(3.0,
                       false);  // a key waiting does not cut a sleep short that a key may not end
  EXPECT_GE(f.display.MonotonicSeconds(), 3.0);
  for (const double seconds : f.page.sleeps) EXPECT_GE(seconds, 0.001);
}

// A sleep that a key may end waits for the key alone only where the demo read no clock since the
// last sleep longer than a refresh: after a reading, the console's wait for its next refresh and
// then the clock's next step both end on time, and the sleep after them, with no reading between,
// lasts until the key.
TEST(BrowserBackEnd, OnlyASleepAfterNoReadingOfTheClockWaitsForAKeyAlone) {
  Fixture f;
  f.page.keysToCome = {{2.0, {"x", "KeyX"}}};
  f.display.ClockHundredths();
  f.display.SleepUntil(0.005, true);
  EXPECT_NEAR(f.display.MonotonicSeconds(), 0.005, 0.001);
  f.display.SleepUntil(0.055, true);
  EXPECT_NEAR(f.display.MonotonicSeconds(), 0.055, 0.001);
  f.display.SleepUntil(0.11, true);
  EXPECT_NEAR(f.display.MonotonicSeconds(), 2.0, 0.001);
  // A sleep that no key may end always ends on time.
  f.display.SleepUntil(2.5, false);
  EXPECT_NEAR(f.display.MonotonicSeconds(), 2.5, 0.001);
}

// The whole demo on this back end, from OpenConsole to CloseConsole; the status it ended with.
int PlayDemo(Fixture& f) {
  std::filesystem::current_path(PicturesDirectory());
  int status = -1;
  try {
    OpenConsole(f.display);
    RunDemo();
  } catch (const ProgramEnd& end) {
    status = CloseConsole(end.status);
  }
  return status;
}

std::vector<std::string> PhasesTold(const FakePage& page) {
  std::vector<std::string> phases;
  for (const auto& [phase, choices] : page.told) {
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
  }
  return phases;
}

int64_t BoxDanceFramesInASecond(const FakePage& page) {
  return std::count_if(page.putAt.begin(), page.putAt.end(),
                       [](double at) { return at >= 14.0 && at < 15.0; });
}

// The whole demo on this back end: "2" on the menu, a key during the box dance, and the program
// ends with status 0 on a cleared, black screen. The page heard of the question, with the rows a
// tap answers, then of the pictures, then of the stop's cleared screen.
TEST(BrowserBackEnd, AKeyDuringTheBoxDanceEndsTheDemoOnABlackScreen) {
  Fixture f;
  f.page.keysToCome = {{1.0, {"2", "Digit2"}}, {16.0, {"x", "KeyX"}}};
  EXPECT_EQ(PlayDemo(f), 0);
  EXPECT_GT(f.display.MonotonicSeconds(), 16.0);
  EXPECT_LT(f.display.MonotonicSeconds(), 16.2);
  ASSERT_FALSE(f.page.canvas.empty());
  const std::vector<uint8_t>& last = f.page.canvas.back();
  for (size_t i = 0; i < last.size(); i += 4) {
    ASSERT_EQ(last[i] | last[i + 1] | last[i + 2], 0) << "pixel " << i / 4;
  }
  // The box dance went at the display's 70 refreshes a second.
  EXPECT_GE(BoxDanceFramesInASecond(f.page), 69);
  EXPECT_LE(BoxDanceFramesInASecond(f.page), 71);
  EXPECT_EQ(PhasesTold(f.page), (std::vector<std::string>{"menu", "pictures", "end-screen"}));
  ASSERT_FALSE(f.page.told.empty());
  EXPECT_EQ(f.page.told.front().second, " 12" + std::string(22, ' '));
}

// A page whose timers fire 3 ms late, as they do while it draws at the display's refresh, still
// sees the box dance's 70 frames a second: the sleeps learn to ask for that much less.
TEST(BrowserBackEnd, LateTimersKeepTheDemosPace) {
  Fixture f;
  f.page.lateSeconds = 0.003;
  f.page.keysToCome = {{1.0, {"2", "Digit2"}}, {16.0, {"x", "KeyX"}}};
  EXPECT_EQ(PlayDemo(f), 0);
  EXPECT_GE(BoxDanceFramesInASecond(f.page), 69);
  EXPECT_LE(BoxDanceFramesInASecond(f.page), 71);
}

// At the question nothing wakes the demo but the keys it waits for: a few sleeps in 30 s, where
// the clock's steps would wake it 18.2 times a second. The question asked again twice at once is
// shown twice, the second at the next refresh, without waiting for a key. The "1" choice's wait
// and the end screen still keep their 50 and 10 seconds, though the end screen waits for a key
// too.
TEST(BrowserBackEnd, TheQuestionSleepsUntilAKey) {
  Fixture f;
  f.page.keysToCome = {{1.0, {"x", "KeyX"}}, {1.0, {"y", "KeyY"}}, {30.0, {"1", "Digit1"}}};
  EXPECT_EQ(PlayDemo(f), 0);
  const auto beforeKey =
      std::count_if(f.page.wakes.begin(), f.page.wakes.end(), [](double at) { return at < 30.0; });
  EXPECT_LE(beforeKey, 5);
  const auto askedAgain = std::count_if(f.page.putAt.begin(), f.page.putAt.end(),
                                        [](double at) { return at >= 1.0 && at < 1.1; });
  EXPECT_EQ(askedAgain, 2);
  // The wait ends strictly after 50 s on the PC clock, the end screen strictly after 10 more.
  EXPECT_GT(f.display.MonotonicSeconds(), 90.0);
  EXPECT_LT(f.display.MonotonicSeconds(), 90.3);
  EXPECT_EQ(PhasesTold(f.page), (std::vector<std::string>{"menu", "waiting"}));
}

// A hidden page holds the demo where it was: its clock and the PC clock stand still meanwhile.
// Hidden for 20 s in the guy, the demo then shows every picture of a run never hidden, in the
// same order, each at its moment 20 s later.
TEST(BrowserBackEnd, AHiddenPageHoldsTheDemoWhereItWas) {
  {
    Fixture f;
    f.page.hidden = {1.0, 3.5};
    const int32_t before = f.display.ClockHundredths();
    f.page.now += 4.0;
    EXPECT_NEAR(f.display.MonotonicSeconds(), 1.5, 1e-5);
    EXPECT_EQ(f.display.ClockHundredths(), HundredthsAt(3600.25 + 1.5));
    EXPECT_NE(f.display.ClockHundredths(), before);
  }
  Fixture shown;
  shown.page.keysToCome = {{1.0, {"2", "Digit2"}}, {18.0, {"x", "KeyX"}}};
  EXPECT_EQ(PlayDemo(shown), 0);
  Fixture hidden;
  hidden.page.hidden = {5.0, 25.0};
  hidden.page.keysToCome = {{1.0, {"2", "Digit2"}}, {38.0, {"x", "KeyX"}}};
  EXPECT_EQ(PlayDemo(hidden), 0);
  ASSERT_EQ(hidden.page.canvas.size(), shown.page.canvas.size());
  for (size_t i = 0; i < shown.page.canvas.size(); ++i) {
    const double at = hidden.page.putAt[i];
    EXPECT_TRUE(at < 5.0 || at >= 25.0) << "a picture put while hidden, at " << at;
    EXPECT_NEAR(at >= 25.0 ? at - 20.0 : at, shown.page.putAt[i], 0.003) << "picture " << i;
    ASSERT_TRUE(hidden.page.canvas[i] == shown.page.canvas[i]) << "picture " << i;
  }
}

}  // namespace
