// The box dance: three grey rectangles on the black block screen whose two opposite corners travel
// independently, the column of each corner on a sine curve and its row on a cosine curve. This file
// owns the scene's rectangle and oscillator tables and the scene routine.
#pragma once

#include <array>
#include <cstdint>

// The number of rectangles; twice as many oscillators drive their corners. It sizes the tables and
// bounds every loop of the scene.
constexpr int16_t BoxCount = 3;

// One rectangle in cells, counted from 1. Before ordering, (x1, y1) is the corner of oscillator
// 2k - 1 and (x2, y2) that of oscillator 2k; once ordered, x1 <= x2 and y1 <= y2.
struct BoxRectEntry {
  int16_t x1 = 0;
  int16_t y1 = 0;
  int16_t x2 = 0;
  int16_t y2 = 0;
};

// One corner's motion: the column follows sin(xPhase * xFreq), the row cos(yPhase * yFreq), and the
// phases grow by their steps every frame.
struct BoxOscillatorEntry {
  float xPhase = 0;
  float yPhase = 0;
  float xStep = 0;
  float yStep = 0;
  float xFreq = 0;
  float yFreq = 0;
};

// Rectangles 1 to BoxCount as the last frame drew them; entry 0 is never used. Made afresh at every
// start of the scene; fixed in size, so there is nothing to allocate and nothing that can run out.
inline std::array<BoxRectEntry, BoxCount + 1> BoxRect{};
// Oscillators 1 to 2 * BoxCount; oscillators 2k - 1 and 2k drive rectangle k. Entry 0 is never
// used.
inline std::array<BoxOscillatorEntry, 2 * BoxCount + 1> BoxOscillator{};

// Seeds the generator from the clock, draws the oscillators and runs unpaced frames until, after a
// frame, strictly more than ten seconds have passed since its start time.
void BoxDanceScene();
