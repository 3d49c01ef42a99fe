// The demo's command line, read in one place by a pure function: without arguments the demo runs
// as it always has, and every option only changes how it reaches the terminal.
#pragma once

#include <string>
#include <vector>

#include "terminal/ColorSupport.h"
#include "terminal/View.h"

struct Options {
  ColorChoice colors = ColorChoice::Auto;  // --colors auto|24bit|256|16
  ViewChoice view = ViewChoice::Auto;      // --view auto|wide|full|half
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is right; else one line for standard error
};

ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// The exit status after a wrong command line, as getopt-based programs give.
constexpr int UsageStatus = 2;
