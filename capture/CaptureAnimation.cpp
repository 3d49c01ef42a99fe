// The animation's frames: chosen in whole hundredths of a second, the unit of a GIF's delays, so
// that rounding each start and not each length keeps the total exact.
#include "capture/CaptureAnimation.h"

#include <algorithm>
#include <cmath>

namespace {

// Two screens look alike when they are in one mode and their cells of that mode are equal.
bool SameLook(const TextScreen& a, const TextScreen& b) {
  // Only the rows of the current mode are compared, so leftovers in the cells beyond them make no
  // difference. The row counts are tested first, so one length serves both screens.
  const auto cells = static_cast<std::ptrdiff_t>(a.rows) * ScreenColumns;
  return a.rows == b.rows && std::equal(a.cells.begin(), a.cells.begin() + cells, b.cells.begin());
}

int64_t Centiseconds(double seconds) { return std::llround(seconds * 100); }

// The shortest gap between two frames' starts, in hundredths: 1/fpsCap s, rounded up.
int64_t ShortestGapCentiseconds(int fpsCap) { return fpsCap > 0 ? (100 + fpsCap - 1) / fpsCap : 1; }

}  // namespace

// The opening entry means the list is never empty, which ObserveChange needs because it reads the
// last screen without a check.
ScreenChanges StartScreenChanges() {
  ScreenChanges changes;
  changes.atSeconds.push_back(0);
  changes.screens.push_back(TextScreen{});
  return changes;
}

ScreenChanges ObserveChange(ScreenChanges changes, double atSeconds, const TextScreen& screen) {
  if (!SameLook(changes.screens.back(), screen)) {
    changes.atSeconds.push_back(atSeconds);
    changes.screens.push_back(screen);
  }
  return changes;
}

AnimationSpan SpanOfChanges(const std::vector<double>& changeSeconds, double fromSeconds,
                            double toSeconds) {
  AnimationSpan span;
  // Needs ascending times. The search finds the first change after the start, and the one before
  // it is on screen then: with changes at 0, 1 and 2.5 s and a start at 1 s, it stops at index 2
  // and firstChange is 1.
  const auto later = std::upper_bound(changeSeconds.begin(), changeSeconds.end(), fromSeconds);
  span.firstChange =
      later == changeSeconds.begin() ? 0 : static_cast<size_t>(later - changeSeconds.begin()) - 1;
  span.startCentiseconds.push_back(0);
  for (size_t i = span.firstChange + 1; i < changeSeconds.size() && changeSeconds[i] < toSeconds;
       ++i) {
    // Rounding can lift a change just before the end onto the end itself, as 0.998 s becomes 100
    // in a span of 1 s; ChooseAnimationFrames then drops it.
    span.startCentiseconds.push_back(Centiseconds(changeSeconds[i] - fromSeconds));
  }
  span.endCentiseconds = Centiseconds(toSeconds - fromSeconds);
  return span;
}

std::vector<AnimationFrame> ChooseAnimationFrames(const std::vector<int64_t>& startCentiseconds,
                                                  int64_t endCentiseconds, int fpsCap) {
  // A cap of 30 gives (100 + 29) / 30 = 4 hundredths, so at most 25 frames a second.
  const int64_t gap = ShortestGapCentiseconds(fpsCap);
  std::vector<AnimationFrame> frames;
  size_t next = 0;
  int64_t earliest = 0;
  while (next < startCentiseconds.size()) {
    // With starts 0, 2, 3, 10, end 12 and a gap of 4, frames start at 0, 4 and 10, show changes 0,
    // 2 and 3, and last 4, 6 and 2 hundredths.
    const int64_t at = std::max(startCentiseconds[next], earliest);
    if (at >= endCentiseconds) {
      break;
    }
    size_t shown = next;
    while (shown + 1 < startCentiseconds.size() && startCentiseconds[shown + 1] <= at) {
      ++shown;
    }
    if (!frames.empty()) {
      frames.back().delayCentiseconds = at - frames.back().atCentiseconds;
    }
    // The delay reaches to the end for now; a following frame cuts it short, and if none follows
    // it is already right.
    frames.push_back(AnimationFrame{at, shown, endCentiseconds - at});
    earliest = at + gap;
    next = shown + 1;
  }
  return frames;
}

PixelRectangle ChangedRectangle(const Screenshot& before, const Screenshot& after) {
  int left = after.width;
  int right = -1;
  int top = after.height;
  int bottom = -1;
  for (int y = 0; y < after.height; ++y) {
    const auto row = static_cast<size_t>(y) * static_cast<size_t>(after.width);
    const auto first =
        std::mismatch(after.pixels.begin() + static_cast<std::ptrdiff_t>(row),
                      after.pixels.begin() + static_cast<std::ptrdiff_t>(row) + after.width,
                      before.pixels.begin() + static_cast<std::ptrdiff_t>(row));
    const int firstX = static_cast<int>(first.first - after.pixels.begin()) - static_cast<int>(row);
    if (firstX == after.width) {
      continue;
    }
    // The scan from the right needs no bound: the pixel at firstX differs, so it stops there at
    // the latest.
    int lastX = after.width - 1;
    while (after.pixels[row + static_cast<size_t>(lastX)] ==
           before.pixels[row + static_cast<size_t>(lastX)]) {
      --lastX;
    }
    left = std::min(left, firstX);
    right = std::max(right, lastX);
    top = std::min(top, y);
    bottom = y;
  }
  // No row differed, so right still has its starting value and the bounds describe no rectangle.
  if (right < 0) {
    return PixelRectangle{};
  }
  return PixelRectangle{left, top, right - left + 1, bottom - top + 1};
}

// The value of `transparent` must not occur as a colour in `after`, or a changed pixel of that
// colour would pass for an unchanged one.
std::vector<uint8_t> FramePixels(const Screenshot& before, const Screenshot& after,
                                 const PixelRectangle& rectangle, uint8_t transparent) {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(rectangle.width) * static_cast<size_t>(rectangle.height));
  for (int y = rectangle.top; y < rectangle.top + rectangle.height; ++y) {
    for (int x = rectangle.left; x < rectangle.left + rectangle.width; ++x) {
      const size_t at =
          static_cast<size_t>(y) * static_cast<size_t>(after.width) + static_cast<size_t>(x);
      pixels.push_back(after.pixels[at] == before.pixels[at] ? transparent : after.pixels[at]);
    }
  }
  return pixels;
}
