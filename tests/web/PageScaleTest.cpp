// The page's scale in the rooms that visitors' windows leave it, in screen pixels: whole VGA
// pixels across with the rows smoothed onto the 4:3 height where that keeps the picture large,
// both ways whole only where 4:3 itself is whole, and the room filled elsewhere.
#include "web/PageScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(PageScale, WholePixelsAcrossWhereTheyKeepThePictureLarge) {
  struct Case {
    int roomWidth;
    int roomHeight;
    PageScale scale;
  };
  const std::vector<Case> cases = {
      {800, 550, {640, 480, 640, 400}},                // 800 x 600 with the line below
      {1920, 1000, {1280, 960, 1280, 800}},            // 1920 x 1080
      {3840, 2000, {2560, 1920, 2560, 1600}},          // 3840 x 2160: 4.8 rows a VGA row
      {3840, 2400, {3200, 2400, 3200, 2400}},          // 5 x 6: whole both ways
      {1920, 479, {638, 478, 640, 400}},               // a room a line too low: filled
      {960, 720, {960, 720, 640, 400}},                // 1.5 widths: filled, not 640 x 480
      {853, 640, {640, 480, 640, 400}},                // 640 is just over three quarters of 853
      {1170, 2400, {1170, 878, 640, 800}},             // a phone at three screen pixels a CSS pixel
      {390, 700, {390, 292, 640, 400}},                // a phone at one: smaller than the VGA
      {0, 700, {}},                                    // no room
      {100000, 100000, {16000, 12000, 16000, 12000}},  // room beyond any screen: held in range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePageScale(c.roomWidth, c.roomHeight), c.scale)
        << c.roomWidth << " x " << c.roomHeight;
  }
}

// Every scale fits its room, keeps 4:3 within a pixel, and draws the VGA's pixels a whole number
// of times each way, never more than the picture holds (only the browser's smoothing scales up).
TEST(PageScale, FitsKeepsTheShapeAndDrawsWholePixels) {
  for (int width = 40; width <= 4000; width += 37) {
    for (int height = 30; height <= 2400; height += 29) {
      const PageScale scale = ChoosePageScale(width, height);
      ASSERT_LE(scale.width, width);
      ASSERT_LE(scale.height, height);
      ASSERT_NEAR(scale.width * 3.0 / 4.0, scale.height, 0.5) << width << " x " << height;
      ASSERT_EQ(scale.drawWidth % 640, 0);
      ASSERT_EQ(scale.drawHeight % 400, 0);
      ASSERT_TRUE(scale.drawWidth <= scale.width || scale.drawWidth == 640);
      ASSERT_TRUE(scale.drawHeight <= scale.height || scale.drawHeight == 400);
      // Whole pixels across whenever the picture is at least as wide as the VGA and no more than
      // a quarter narrower than the room allows.
      const int fill = std::min(width, height * 4 / 3);
      if (scale.width % 640 != 0) {
        ASSERT_TRUE(scale.width == fill) << width << " x " << height;
      }
    }
  }
}

}  // namespace
