// How many bytes a second the pixel view may send. Drawn as pixels, a screen of letters costs far
// more than as characters: in the credits rain about 1,600 cells change at every step of the
// clock, and their glyphs come to some 28 KB of sixel at 640 x 480 (35 KB for kitty), half a
// megabyte a second if every step were shown: more than a remote link carries, and six times what
// the rest of the demo needs. So the pixel view keeps to a rate in proportion to its picture's
// pixels, as a bucket of credit that refills at that rate: a refresh goes out only while credit
// is left, and its bytes are taken from it, so a large one holds back the refreshes after it and
// the screens meanwhile are left out, never queued or cut. Every scene but the credits rain stays
// within the rate and shows every frame; the rain shows fewer. Pure: times and sizes in,
// decisions out.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes a second for each pixel of the picture: 154 KB a second in sixel at 640 x 480, where the
// box dance needs 80 KB a second and the skull, the text and the guy less than 40; 128 KB a
// second for kitty's 640 x 400, where the box dance needs up to 120. The credits rain then shows
// about five of its 18 steps a second in sixel, three in kitty, and a whole run comes to 3 to
// 3.6 MB instead of 6 to 8.
constexpr double PixelViewBytesPerPixelSecond = 0.5;
// How much credit may pile up: a quarter of a second of the rate, enough for the whole first
// picture of a scene at once.
constexpr double PixelViewBurstSeconds = 0.25;

struct PixelPace {
  double creditBytes = 0;
  double atSeconds = 0;
  bool started = false;  // no refresh yet: the credit is a whole burst
};

// The rate for a picture of `pixels` pixels, in bytes a second; 0 (no limit) for no picture.
double PixelViewRate(int64_t pixels);

// Whether a refresh may go out at `nowSeconds`: while credit is left after the refill.
bool PixelPaceAllows(const PixelPace& pace, double rateBytesPerSecond, double nowSeconds);

// A refresh of `bytes` went out at `nowSeconds`.
PixelPace AfterPixelRefresh(const PixelPace& pace, double rateBytesPerSecond, double nowSeconds,
                            size_t bytes);
