// A back end in virtual time, for the tests and the capture tool: a simulated terminal with a
// scripted keyboard and clock, a probe that records what the console did, and the terminal bytes
// each refresh would write. A whole demo runs in well under a second and the same way every time.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/BackEnd.h"
#include "console/ConsoleProbe.h"
#include "images/ImageSupport.h"
#include "pc/TextScreen.h"
#include "raster/VgaRaster.h"
#include "terminal/ColorSupport.h"
#include "terminal/View.h"

struct SimulatedInput {
  double atSeconds = 0;  // virtual seconds since the console opened
  std::string bytes;     // what the terminal sends, for example "2" or "\x1b[A"
};

struct SimulationScript {
  double startTimeOfDaySeconds = 12 * 3600.0;
  std::vector<SimulatedInput> input;
  // Exact ClockSeconds readings in hundredths, one per call, before the virtual clock takes over.
  std::vector<int32_t> clockHundredths;
  // Exact RandomUnit values, one per call, before the generator takes over.
  std::vector<float> randomUnits;
  TerminalSize terminalSize{80, 50};
  ColorMode colorMode = ColorMode::TrueColor;
  ViewChoice viewChoice = ViewChoice::Auto;
  // The images the simulated terminal shows, its cell in pixels, and the glyphs to draw the pixel
  // view with: none by default, so the character views.
  ImageSupport images{};
  GlyphTable pixelGlyphs{};
  bool interactive = false;
  // Virtual time that every console call costs, so that every busy wait ends.
  double operationCostSeconds = 1e-6;
  // A run that passes this much virtual time throws std::runtime_error: a hang in a test.
  double limitSeconds = 3600;
  // Terminal sizes that take effect at virtual times, as if the window were resized.
  std::vector<std::pair<double, TerminalSize>> resizes;
  // The most bytes a refresh may take, as a slow terminal's pace would allow: a refresh cut to it
  // shows only the upper rows and is offered again.
  size_t refreshBudgetBytes = std::numeric_limits<size_t>::max();
  // Called at every presentation with the screen as presented.
  std::function<void(const TextScreen&)> onPresent;
  // Called at every display refresh that shows the whole screen, with the screen as it shows it.
  std::function<void(double atSeconds, const TextScreen&)> onRefresh;
  // Called with the bytes of every refresh and the virtual time at which they are written.
  std::function<void(double atSeconds, std::string_view bytes)> onOutput;
};

struct TimedEvent {
  double atSeconds = 0;
  ConsoleEvent event;
};

struct SimulationRecord {
  std::vector<TimedEvent> events;
  std::vector<std::string> reportLines;  // lines written on standard error
  int presentations = 0;
  int64_t clockReads = 0;
  std::optional<int> exitStatus;  // empty when the routine returned by itself
};

// Opens the console on the simulation.
void OpenSimulatedConsole(const SimulationScript& script);
// Virtual seconds since the simulated console opened.
double SimulatedSeconds();
// What the simulation has recorded so far.
const SimulationRecord& SimulationResult();
// Opens a simulated console, runs `routine` until it returns or the program ends, closes the
// console and returns the record.
SimulationRecord RunSimulated(const SimulationScript& script, void (*routine)());
