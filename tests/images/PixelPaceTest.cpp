// The pixel view's rate as a table of moments: a burst at first, then refreshes held back until
// the credit that a large one spent has come back, and no limit where there is no picture.
#include "images/PixelPace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Step {
  double atSeconds;
  size_t bytes;  // written when allowed
  bool allowed;
};

TEST(PixelPace, ALargeRefreshHoldsBackTheNextUntilItsBytesAreEarned) {
  // 640 x 480: 153,600 bytes a second, a burst of 38,400.
  const double rate = PixelViewRate(640 * 480);
  EXPECT_DOUBLE_EQ(rate, 153600.0);
  const std::vector<Step> steps = {
      {0.0, 100000, true},   // the first refresh has a whole burst, and may overdraw it
      {0.1, 0, false},       // 38,400 - 100,000 + 15,360 < 0
      {0.401, 0, false},     // just short of the 61,600 owed
      {0.402, 40000, true},  // earned back: 0.402 s x 153,600 > 61,600
      {0.41, 0, false},      // 40,000 owed again
      {1.0, 1000, true},     // the credit refills, but only up to the burst
      {1.0, 1000, true},     // the same instant: still credit left
      {10.0, 38399, true},   // a long pause gives no more than the burst
      {10.0, 0, true},       // one byte left
      {10.0, 1, true},       // spends it
      {10.0, 0, false},      // none left
  };
  PixelPace pace;
  for (const Step& step : steps) {
    const bool allowed = PixelPaceAllows(pace, rate, step.atSeconds);
    EXPECT_EQ(allowed, step.allowed) << "at " << step.atSeconds;
    if (allowed) pace = AfterPixelRefresh(pace, rate, step.atSeconds, step.bytes);
  }
}

TEST(PixelPace, NoPictureNoLimit) {
  EXPECT_EQ(PixelViewRate(0), 0.0);
  PixelPace pace = AfterPixelRefresh(PixelPace{}, 0.0, 1.0, 1000000);
  EXPECT_TRUE(PixelPaceAllows(pace, 0.0, 1.0));
  // Leaving the pixel view forgets what it spent: coming back starts with a burst.
  EXPECT_TRUE(PixelPaceAllows(pace, PixelViewRate(640 * 480), 1.0));
}

}  // namespace
