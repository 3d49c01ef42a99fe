// The animation's decisions: which screens count as changes, which changes fall in a span and at
// which hundredth, which become frames under a frame-rate cap and for how long, and which pixels
// a frame carries.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "capture/CaptureAnimation.h"

namespace {

// Two screens are the same when the cells their mode shows are the same. Of the six refreshes only
// blocks at 1.0 and inked at 2.0 add an entry; the repeat of inked at 2.5 adds none.
TEST(CaptureAnimationChanges, OnlyWhatLooksDifferentIsAChange) {
  TextScreen blocks{};
  blocks.rows = BlockRows;
  TextScreen moved = blocks;
  moved.printRow = 7;  // the print position does not show
  TextScreen inked = blocks;
  // Index 3999 is the last cell of 50 rows of 80, so the comparison has to reach the very end of
  // the block screen.
  inked.cells[3999].attribute = 0x0C;
  TextScreen text{};  // 25 rows: the cells past the mode's last row do not show
  TextScreen hidden = text;
  // 25 rows of 80 use the cells 0 to 1999, which makes 2000 the first cell that a text screen does
  // not show.
  hidden.cells[2000].character = 'x';

  // The record is moved into each call and handed back, so the result must be assigned before the
  // next refresh is observed.
  ScreenChanges changes = StartScreenChanges();
  changes = ObserveChange(std::move(changes), 0.2, text);
  changes = ObserveChange(std::move(changes), 0.3, hidden);
  changes = ObserveChange(std::move(changes), 1.0, blocks);
  changes = ObserveChange(std::move(changes), 1.5, moved);
  changes = ObserveChange(std::move(changes), 2.0, inked);
  changes = ObserveChange(std::move(changes), 2.5, inked);
  // The list opens at 0 although the first refresh comes at 0.2: the time before any refresh
  // belongs to the first entry.
  EXPECT_EQ(changes.atSeconds, (std::vector<double>{0, 1.0, 2.0}));
  ASSERT_EQ(changes.screens.size(), 3u);
  EXPECT_EQ(changes.screens[2].cells[3999].attribute, 0x0C);
}

TEST(CaptureAnimationSpan, ChangesAreCountedInHundredthsFromTheSpansStart) {
  struct Case {
    const char* name;
    double fromSeconds;
    double toSeconds;
    // Index into changeSeconds of the screen already showing when the span starts. Its entry in
    // startCentiseconds is 0 however long before the span it appeared.
    size_t firstChange;
    std::vector<int64_t> startCentiseconds;
    int64_t endCentiseconds;
  };
  // 1.004 and 1.006 lie on either side of a rounding border, so they become 100 and 101 when
  // counted from 0.
  const std::vector<double> changeSeconds{0, 0.5, 1.004, 1.006, 3.0};
  const std::vector<Case> cases{
      {"the whole run", 0, 3.5, 0, {0, 50, 100, 101, 300}, 350},
      {"from the middle of a screen", 0.7, 2.5, 1, {0, 30, 31}, 180},
      {"from a change's own moment", 1.004, 3.0, 2, {0, 0}, 200},
      {"a change at the span's end is left out", 0, 3.0, 0, {0, 50, 100, 101}, 300},
      {"before the first change", 0, 0.004, 0, {0}, 0},
  };
  for (const Case& c : cases) {
    const AnimationSpan span = SpanOfChanges(changeSeconds, c.fromSeconds, c.toSeconds);
    EXPECT_EQ(span.firstChange, c.firstChange) << c.name;
    EXPECT_EQ(span.startCentiseconds, c.startCentiseconds) << c.name;
    EXPECT_EQ(span.endCentiseconds, c.endCentiseconds) << c.name;
  }
}

TEST(CaptureAnimationFrames, EachFrameStartsAtItsChangeOrWhenTheCapAllows) {
  struct Frame {
    int64_t at;
    // Index into the case's starts, which shows which changes were passed over.
    size_t change;
    int64_t delay;
  };
  struct Case {
    const char* name;
    std::vector<int64_t> starts;
    int64_t end;
    // 0 means no cap. Otherwise the gap between frames is 100 / fpsCap rounded up to whole
    // hundredths: 35 gives 3, 18 gives 6 and 10 gives 10.
    int fpsCap;
    std::vector<Frame> frames;
  };
  // The box dance's refreshes, 70 a second, in hundredths.
  const std::vector<int64_t> dance{0, 1, 3, 4, 6, 7, 9, 10, 11, 13, 14};
  // A frame shows the latest change that has happened by its own time. With the dance at a cap of
  // 18, the frame at 6 takes change 4 (start 6), the one at 12 takes change 8 (start 11), and the
  // next would fall at 18, past the end at 15, so the last delay is 3.
  const std::vector<Case> cases{
      {"every change, without a cap",
       {0, 50, 100},
       150,
       0,
       {{0, 0, 50}, {50, 1, 50}, {100, 2, 50}}},
      {"two changes in one hundredth: the later shows",
       {0, 10, 10, 20},
       30,
       0,
       {{0, 0, 10}, {10, 2, 10}, {20, 3, 10}}},
      {"70 a second without a cap: every one", {0, 1, 3}, 4, 0, {{0, 0, 1}, {1, 1, 2}, {3, 2, 1}}},
      {"35 a second: every second one",
       dance,
       15,
       35,
       {{0, 0, 3}, {3, 2, 3}, {6, 4, 3}, {9, 6, 3}, {12, 8, 3}}},
      {"18 a second: 6 hundredths apart, every fourth one",
       dance,
       15,
       18,
       {{0, 0, 6}, {6, 4, 6}, {12, 8, 3}}},
      {"a change just after a frame is shown late, not lost",
       {0, 2, 3},
       100,
       10,
       {{0, 0, 10}, {10, 2, 90}}},
      {"a change that the cap would show only after the end is left out",
       {0, 5},
       8,
       10,
       {{0, 0, 8}}},
      {"a change at the end itself is left out", {0, 50}, 50, 0, {{0, 0, 50}}},
      {"a span without time has no frame", {0}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    const std::vector<AnimationFrame> frames = ChooseAnimationFrames(c.starts, c.end, c.fpsCap);
    // The loop below indexes both lists with one counter, so a difference in size has to stop the
    // test here.
    ASSERT_EQ(frames.size(), c.frames.size()) << c.name;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].atCentiseconds, c.frames[i].at) << c.name << ", frame " << i;
      EXPECT_EQ(frames[i].change, c.frames[i].change) << c.name << ", frame " << i;
      EXPECT_EQ(frames[i].delayCentiseconds, c.frames[i].delay) << c.name << ", frame " << i;
    }
    // The delays must fill the span without gap or overlap, whatever the cap dropped. The int64_t
    // start value makes the sum 64 bits wide.
    const int64_t total = std::accumulate(
        frames.begin(), frames.end(), int64_t{0},
        [](int64_t sum, const AnimationFrame& frame) { return sum + frame.delayCentiseconds; });
    EXPECT_EQ(total, frames.empty() ? 0 : c.end) << c.name;
  }
}

// Each character is one pixel's palette index, row after row. The string must hold width x height
// characters, since nothing here checks it.
Screenshot SmallPicture(int width, int height, const std::string& pixels) {
  Screenshot picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(pixels.begin(), pixels.end());
  return picture;
}

TEST(CaptureAnimationPixels, AFrameCarriesTheChangedRectangleWithTheRestTransparent) {
  const Screenshot before = SmallPicture(5, 4,
                                         "00000"
                                         "00000"
                                         "00000"
                                         "00000");
  const Screenshot after = SmallPicture(5, 4,
                                        "00000"
                                        "01000"
                                        "00020"
                                        "00000");
  // The changed pixels are at column 1, row 1 and column 3, row 2, counted from 0. The box around
  // both spans columns 1 to 3 and rows 1 to 2, hence 3 x 2.
  const PixelRectangle rectangle = ChangedRectangle(before, after);
  EXPECT_EQ(rectangle.left, 1);
  EXPECT_EQ(rectangle.top, 1);
  EXPECT_EQ(rectangle.width, 3);
  EXPECT_EQ(rectangle.height, 2);
  // Inside the box the rows of the new picture are 100 and 002. Pixels equal to the old picture
  // become T, which gives 1TT and TT2.
  const std::vector<uint8_t> pixels = FramePixels(before, after, rectangle, 'T');
  EXPECT_EQ(std::string(pixels.begin(), pixels.end()), "1TTTT2");
  // Equal pictures have no changed rectangle, and a width of 0 is how that is told.
  EXPECT_EQ(ChangedRectangle(after, after).width, 0);

  // The corners of a full-sized picture.
  Screenshot black;
  // Only the first and the last pixel differ, so an edge that is off by one on any side would make
  // the rectangle too small.
  Screenshot corners = black;
  corners.pixels.front() = 4;
  corners.pixels.back() = 4;
  const PixelRectangle whole = ChangedRectangle(black, corners);
  EXPECT_EQ(whole.left, 0);
  EXPECT_EQ(whole.top, 0);
  EXPECT_EQ(whole.width, ScreenshotWidth);
  EXPECT_EQ(whole.height, ScreenshotHeight);
}

}  // namespace
