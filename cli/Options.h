// The demo's command line, read in one place by a pure function: without arguments the demo runs
// as it always has; --play and --loop change what it plays (for a screensaver or a demo host), the
// others only how it reaches the terminal or where it finds its pictures.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

#include "terminal/ColorSupport.h"
#include "terminal/View.h"

struct Options {
  bool help = false;                       // -h, --help
  bool version = false;                    // -V, --version
  ColorChoice colors = ColorChoice::Auto;  // --colors auto|24bit|256|16
  ViewChoice view = ViewChoice::Auto;      // --view auto|wide|full|half
  std::optional<std::string> pictures;     // --pictures DIR
  bool play = false;                       // --play: no question, as if "2" was typed
  bool loop = false;                       // --loop: the scenes again and again until a key
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is right; else one line for standard error
};

ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// The options the demo takes, in the order --help and the manual page list them.
std::span<const OptionName> OptionNames();

// The text of --help: what the demo is, its options, its keys and where it looks for pictures.
std::string UsageText();

// The text of --version for `program` (quiet-rain, quiet-rain-capture): its name and the
// project's version, the copyright and the licence, and, for a program that draws with glyphs
// from the console fonts, where the notices of those fonts are.
std::string VersionText(const std::string& program, bool drawsWithConsoleFonts);

// The exit status after a wrong command line, as getopt-based programs give.
constexpr int UsageStatus = 2;
