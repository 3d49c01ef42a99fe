// The demo's command line, read in one place by a pure function: without arguments the demo runs
// as it always has, and every option only changes how it reaches the terminal or where it finds
// its pictures.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/ColorSupport.h"
#include "terminal/View.h"

struct Options {
  bool help = false;                       // -h, --help
  bool version = false;                    // -V, --version
  ColorChoice colors = ColorChoice::Auto;  // --colors auto|24bit|256|16
  ViewChoice view = ViewChoice::Auto;      // --view auto|wide|full|half
  std::optional<std::string> pictures;     // --pictures DIR
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is right; else one line for standard error
};

ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// The text of --help: what the demo is, its options, its keys and where it looks for pictures.
std::string UsageText();

// The line of --version: "quiet-rain" and the project's version.
std::string VersionText();

// The exit status after a wrong command line, as getopt-based programs give.
constexpr int UsageStatus = 2;
