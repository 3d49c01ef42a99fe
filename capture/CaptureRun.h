// One capture: the whole demo on the simulated console in virtual time, its terminal output
// recorded as an asciicast, its screen taken as screenshots at the moments asked for and as an
// animation of the run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureOptions.h"
#include "simulation/SimulatedBackEnd.h"

struct CaptureOutcome {
  std::string error;  // what went wrong with the capture itself; empty when all went well
  std::optional<int> demoStatus;         // the demo's exit status
  double virtualSeconds = 0;             // how long the demo ran in virtual time
  std::vector<std::string> reportLines;  // what the demo wrote on standard error
  int animationFrames = 0;               // the frames of the animation, when one was written
  double animationSeconds = 0;           // and how long it plays, to the hundredth
};

// The simulation a capture runs: the keys, the terminal's size and colours.
SimulationScript CaptureScript(const CaptureOptions& options);

// The screen as the last refresh at or before each moment showed it, in the order of `moments`;
// before the first refresh, the screen the console opens with. Keeps the screens of a run that
// calls Observe for each refresh.
struct ScreenMoments {
  std::vector<double> moments;
  std::vector<std::optional<TextScreen>> screens;  // filled as the run passes each moment
  TextScreen latest{};
};
ScreenMoments StartScreenMoments(const std::vector<double>& moments);
ScreenMoments ObserveRefresh(ScreenMoments taken, double atSeconds, const TextScreen& screen);
ScreenMoments FinishScreenMoments(ScreenMoments taken);

// Runs the demo in the current directory and writes the recording, the screenshots and the
// animation.
CaptureOutcome RunCapture(const CaptureOptions& options);
