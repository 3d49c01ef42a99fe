// The browser back end against a page of the test's own, in virtual time: what reaches the canvas
// and when, the keys, the clock, the sleeps, and the whole demo stopped by a key.
#include "web/BrowserBackEnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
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
// real clock runs on while it is read; keys arrive at their moments, and the canvas keeps every
// picture put on it.
class FakePage final : public BrowserPage {
 public:
  double now = 100;  // the page was opened a while ago
  double timeOfDay = 3600.25;
  std::vector<std::pair<double, PageKey>> keysToCome;  // at seconds after the start
  std::deque<PageKey> keys;
  std::vector<std::vector<uint8_t>> canvas;
  std::vector<double> putAt;
  std::vector<double> sleeps;
  std::vector<std::string> reports;

  double NowSeconds() override {
    now += 1e-6;
    return now;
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
  void Sleep(double seconds) override {
    sleeps.push_back(seconds);
    now += std::floor(seconds * 1000) / 1000 + 0.0003;  // whole milliseconds, a little late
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
  f.page.keys = {{"2", false}, {"Shift", false}, {"ArrowUp", false}, {"c", true}};
  EXPECT_TRUE(f.display.TakeInput());
  EXPECT_TRUE(f.display.Keyboard().takeable);
  EXPECT_EQ(f.display.TakeKey(), "2");
  EXPECT_EQ(f.display.TakeKey(), std::string("\0H", 2));
  EXPECT_EQ(f.display.TakeKey(), "\x03");
  EXPECT_EQ(f.display.TakeKey(), "");
  EXPECT_FALSE(f.display.Keyboard().any);
  f.page.keys = {{"Shift", false}};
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

// A sleep lasts until its moment and not past it by more than the page's lateness; one that a
// key may end looks at the keys every 20 ms; no sleep asks the page for less than a millisecond.
TEST(BrowserBackEnd, SleepsUntilTheirMomentOrAKey) {
  Fixture f;
  f.display.SleepUntil(0.5, false);
  EXPECT_GE(f.display.MonotonicSeconds(), 0.5);
  EXPECT_LT(f.display.MonotonicSeconds(), 0.5 + 0.001);

  f.page.keysToCome = {{0.8, {"x", false}}};
  f.display.SleepUntil(2.0, true);
  EXPECT_GE(f.display.MonotonicSeconds(), 0.8);
  EXPECT_LT(f.display.MonotonicSeconds(), 0.8 + 0.021);
  EXPECT_TRUE(f.display.TakeInput());
  EXPECT_EQ(f.display.TakeKey(), "x");

  f.display.SleepUntil(3.0,
                       false);  // a key waiting does not cut a sleep short that a key may not end
  EXPECT_GE(f.display.MonotonicSeconds(), 3.0);
  for (const double seconds : f.page.sleeps) EXPECT_GE(seconds, 0.001);
}

// The whole demo on this back end: "2" on the menu, a key during the box dance, and the program
// ends with status 0 on a cleared, black screen.
TEST(BrowserBackEnd, AKeyDuringTheBoxDanceEndsTheDemoOnABlackScreen) {
  std::filesystem::current_path(PicturesDirectory());
  Fixture f;
  f.page.keysToCome = {{1.0, {"2", false}}, {16.0, {"x", false}}};
  int status = -1;
  try {
    OpenConsole(f.display);
    RunDemo();
  } catch (const ProgramEnd& end) {
    status = CloseConsole(end.status);
  }
  EXPECT_EQ(status, 0);
  EXPECT_GT(f.display.MonotonicSeconds(), 16.0);
  EXPECT_LT(f.display.MonotonicSeconds(), 16.2);
  ASSERT_FALSE(f.page.canvas.empty());
  const std::vector<uint8_t>& last = f.page.canvas.back();
  for (size_t i = 0; i < last.size(); i += 4) {
    ASSERT_EQ(last[i] | last[i + 1] | last[i + 2], 0) << "pixel " << i / 4;
  }
  // The box dance went at the display's 70 refreshes a second.
  const auto inBoxDance = std::count_if(f.page.putAt.begin(), f.page.putAt.end(),
                                        [](double at) { return at >= 14.0 && at < 15.0; });
  EXPECT_GE(inBoxDance, 68);
  EXPECT_LE(inBoxDance, 71);
}

}  // namespace
