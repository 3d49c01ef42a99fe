// The animation's decisions, as plain functions: which screens of a run it keeps, which of them
// become frames and for how many hundredths of a second each is shown, and which pixels a frame
// changes. The GIF file itself is written by capture/CaptureGif.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/CaptureScreenshot.h"
#include "pc/TextScreen.h"

// Every screen that a run showed, each from the moment it was first shown until the next one;
// the first is the screen the console opens with, at 0 s. A refresh that shows what the screen
// already showed is no change.
struct ScreenChanges {
  std::vector<double> atSeconds;
  std::vector<TextScreen> screens;
};
ScreenChanges StartScreenChanges();
ScreenChanges ObserveChange(ScreenChanges changes, double atSeconds, const TextScreen& screen);

// The changes that fall in a span of the run, in hundredths of a second from the span's start.
struct AnimationSpan {
  size_t firstChange = 0;                  // the change that shows when the span begins
  std::vector<int64_t> startCentiseconds;  // of that change (0) and of each later one in the span
  int64_t endCentiseconds = 0;             // the span's length
};
AnimationSpan SpanOfChanges(const std::vector<double>& changeSeconds, double fromSeconds,
                            double toSeconds);

struct AnimationFrame {
  int64_t atCentiseconds = 0;
  size_t change = 0;  // which of the span's changes it shows, counted from the span's first
  int64_t delayCentiseconds = 0;
};

// The frames of a span. A frame starts at a change's own hundredth, or, when the frame before it
// started less than 1/fpsCap s (or, without a cap, less than a hundredth) earlier, as soon as
// that has passed; it shows the latest change by then, so the changes it passes over are left
// out. Each frame lasts until the next starts, the last until the span's end, so the delays add
// up to the span's length exactly.
std::vector<AnimationFrame> ChooseAnimationFrames(const std::vector<int64_t>& startCentiseconds,
                                                  int64_t endCentiseconds, int fpsCap);

// The smallest rectangle that holds every pixel in which two pictures of one size differ; empty
// (no width) when they are the same.
struct PixelRectangle {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};
PixelRectangle ChangedRectangle(const Screenshot& before, const Screenshot& after);

// The pixels of `after` within the rectangle, row by row, those that `before` already has given
// as `transparent`.
std::vector<uint8_t> FramePixels(const Screenshot& before, const Screenshot& after,
                                 const PixelRectangle& rectangle, uint8_t transparent);
