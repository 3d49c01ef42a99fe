// The capture tool's command line: the keys typed at virtual times, the recording, the screenshots,
// the simulated terminal, and the key names that turn into the bytes a terminal sends.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "simulation/SimulatedBackEnd.h"
#include "terminal/TerminalRenderer.h"

struct ScreenshotRequest {
  double atSeconds = 0;
  std::string file;
};

// The whole run, or a span of it, as an animated GIF.
struct AnimationRequest {
  std::string file;
  double fromSeconds = 0;
  std::optional<double> toSeconds;  // empty: to the run's end
  int fpsCap = 0;                   // at most this many frames a second; 0 for no cap
  int scale = 1;                    // every pixel drawn as scale x scale pixels
};

struct CaptureOptions {
  // Keys in the order given; without any --key the run gets "2" at 1 s, the menu's "go on".
  std::vector<SimulatedInput> keys;
  std::optional<std::string> castFile;
  std::vector<ScreenshotRequest> screenshots;
  // Screenshots of the terminal's cells, showing the view that its size and `view` give.
  std::vector<ScreenshotRequest> terminalScreenshots;
  std::optional<AnimationRequest> animation;
  TerminalSize terminalSize{80, 50};
  ColorMode colorMode = ColorMode::TrueColor;
  ViewChoice view = ViewChoice::Auto;
  std::optional<std::string> pictures;  // --pictures: where the demo reads its pictures
};

struct CaptureArguments {
  std::optional<CaptureOptions> options;  // empty when the command line is wrong
  std::string error;                      // then: what is wrong, as one line for the user
  bool help = false;                      // --help was asked for
  bool version = false;                   // --version was asked for
};

// What the terminal sends for a key: one character stands for itself; a name (Up, F1, Esc, ...,
// in any letter case) gives its escape sequence or control byte. Empty for an unknown name.
std::optional<std::string> KeyBytes(std::string_view key);

CaptureArguments ParseCaptureArguments(const std::vector<std::string>& arguments);

// The options the tool takes, in the order --help and the manual page list them.
std::span<const OptionName> CaptureOptionNames();

// The usage text printed by --help and after a wrong argument.
std::string CaptureUsage();
