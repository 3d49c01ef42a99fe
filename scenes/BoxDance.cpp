// The box dance's set-up and frames. The corner arithmetic runs in double from the stored floats
// and is rounded once, to the nearest cell with ties to even, when the corner is stored.
#include "scenes/BoxDance.h"

#include <cmath>
#include <utility>

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "timing/Timing.h"

namespace {

constexpr int16_t BorderColour = 7;  // light grey: every cell of a rectangle
constexpr int16_t InsideColour = 8;  // dark grey: the inside, drawn over every border

// A phase or a factor: r * 10 / 10, which gives back r itself, in [0, 1).
float DrawUnitValue() {
  const double r = RandomUnit();
  return static_cast<float>(r * 10.0 / 10.0);
}

// A step: r * 10 / 100, one tenth of r, in [0, 0.1).
float DrawStep() {
  const double r = RandomUnit();
  return static_cast<float>(r * 10.0 / 100.0);
}

// Six draws in the order of the fields.
BoxOscillatorEntry DrawOscillator() {
  BoxOscillatorEntry oscillator;
  oscillator.xPhase = DrawUnitValue();
  oscillator.yPhase = DrawUnitValue();
  oscillator.xStep = DrawStep();
  oscillator.yStep = DrawStep();
  oscillator.xFreq = DrawUnitValue();
  oscillator.yFreq = DrawUnitValue();
  return oscillator;
}

int16_t NearestCell(double value) { return static_cast<int16_t>(std::nearbyint(value)); }

// Columns lie in 10 to 70 and rows in 5 to 45, clear of the screen's edges.
int16_t CornerColumn(const BoxOscillatorEntry& oscillator) {
  const double angle =
      static_cast<double>(oscillator.xPhase) * static_cast<double>(oscillator.xFreq);
  return NearestCell(40.0 + 30.0 * std::sin(angle));
}

int16_t CornerRow(const BoxOscillatorEntry& oscillator) {
  const double angle =
      static_cast<double>(oscillator.yPhase) * static_cast<double>(oscillator.yFreq);
  return NearestCell(25.0 + 20.0 * std::cos(angle));
}

// Each sum is formed in double and stored as a float.
BoxOscillatorEntry Advanced(const BoxOscillatorEntry& oscillator) {
  BoxOscillatorEntry next = oscillator;
  next.xPhase = static_cast<float>(static_cast<double>(oscillator.xPhase) + oscillator.xStep);
  next.yPhase = static_cast<float>(static_cast<double>(oscillator.yPhase) + oscillator.yStep);
  return next;
}

// The two swaps are independent: corners that cross in columns only are exchanged in columns only.
BoxRectEntry Ordered(const BoxRectEntry& corners) {
  BoxRectEntry rect = corners;
  if (rect.x1 > rect.x2) {
    std::swap(rect.x1, rect.x2);
  }
  if (rect.y1 > rect.y2) {
    std::swap(rect.y1, rect.y2);
  }
  return rect;
}

void SetUp() {
  SeedRandom(static_cast<double>(ClockSeconds()));
  BoxRect = {};
  BoxOscillator = {};
  for (int16_t i = 1; i <= 2 * BoxCount; ++i) {
    BoxOscillator[i] = DrawOscillator();
  }
}

// Every rectangle is filled with the border colour before any inside is drawn, so an inside covers
// the borders of the others whatever their order.
void DrawFrame() {
  ClearBuffer();
  for (int16_t k = 1; k <= BoxCount; ++k) {
    const int16_t i = static_cast<int16_t>(2 * k - 1);
    const int16_t j = static_cast<int16_t>(2 * k);
    BoxRectEntry corners;
    corners.x1 = CornerColumn(BoxOscillator[i]);
    corners.y1 = CornerRow(BoxOscillator[i]);
    corners.x2 = CornerColumn(BoxOscillator[j]);
    corners.y2 = CornerRow(BoxOscillator[j]);
    BoxOscillator[i] = Advanced(BoxOscillator[i]);
    BoxOscillator[j] = Advanced(BoxOscillator[j]);
    const BoxRectEntry rect = Ordered(corners);
    BoxRect[k] = rect;
    FillBox(rect.x1, rect.y1, rect.x2, rect.y2, BorderColour);
  }
  // An inside needs at least two columns and two rows between the borders.
  for (int16_t k = 1; k <= BoxCount; ++k) {
    const BoxRectEntry& rect = BoxRect[k];
    if (rect.x1 + 1 < rect.x2 - 1 && rect.y1 + 1 < rect.y2 - 1) {
      FillBox(static_cast<int16_t>(rect.x1 + 1), static_cast<int16_t>(rect.y1 + 1),
              static_cast<int16_t>(rect.x2 - 1), static_cast<int16_t>(rect.y2 - 1), InsideColour);
    }
  }
}

}  // namespace

void BoxDanceScene() {
  SetUp();
  const float startSeconds = ClockSeconds();
  // The frames are not paced here: presenting waits for the display's next refresh, so the dance
  // moves at the display's rate.
  while (true) {
    DrawFrame();
    PresentBuffer();
    if (SceneTimeIsUp(startSeconds)) {
      return;
    }
  }
}
