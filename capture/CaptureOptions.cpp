// Parsing the capture tool's command line. Every mistake is reported as one line that names the
// argument, so that a script that calls the tool learns what to fix.
#include "capture/CaptureOptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

struct NamedKey {
  const char* name;
  const char* bytes;
};

// The sequences of an xterm in its normal cursor-key mode, as the console's key parser reads them.
constexpr std::array<NamedKey, 29> NamedKeys{{
    {"Up", "\x1b[A"},        {"Down", "\x1b[B"},    {"Right", "\x1b[C"}, {"Left", "\x1b[D"},
    {"Home", "\x1b[H"},      {"End", "\x1b[F"},     {"PgUp", "\x1b[5~"}, {"PgDn", "\x1b[6~"},
    {"Insert", "\x1b[2~"},   {"Delete", "\x1b[3~"}, {"F1", "\x1bOP"},    {"F2", "\x1bOQ"},
    {"F3", "\x1bOR"},        {"F4", "\x1bOS"},      {"F5", "\x1b[15~"},  {"F6", "\x1b[17~"},
    {"F7", "\x1b[18~"},      {"F8", "\x1b[19~"},    {"F9", "\x1b[20~"},  {"F10", "\x1b[21~"},
    {"F11", "\x1b[23~"},     {"F12", "\x1b[24~"},   {"Esc", "\x1b"},     {"Enter", "\r"},
    {"Tab", "\t"},           {"Backspace", "\x7f"}, {"Space", " "},      {"PageUp", "\x1b[5~"},
    {"PageDown", "\x1b[6~"},
}};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A time in seconds: a plain non-negative decimal number, nothing after it.
std::optional<double> ParseSeconds(const std::string& text) {
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) {
    return std::nullopt;
  }
  errno = 0;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(seconds)) {
    return std::nullopt;
  }
  return seconds;
}

// A whole number from 1 to `largest`, digits only.
std::optional<int> ParseCount(const std::string& text, int largest) {
  if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    return std::nullopt;
  }
  const int value = std::atoi(text.c_str());
  if (value < 1 || value > largest) {
    return std::nullopt;
  }
  return value;
}

std::optional<int16_t> ParseDimension(const std::string& text) {
  const std::optional<int> value = ParseCount(text, 1000);
  return value ? std::optional<int16_t>(static_cast<int16_t>(*value)) : std::nullopt;
}

bool EndsWith(std::string_view file, std::string_view extension) {
  return file.size() > extension.size() &&
         SameNameIgnoringCase(file.substr(file.size() - extension.size()), extension);
}

bool EndsWithPng(std::string_view file) { return EndsWith(file, ".png"); }

// The animation's options as given, in any order; checked together once all are read.
struct AnimationArguments {
  std::optional<std::string> file;
  std::optional<double> fromSeconds;
  std::optional<double> toSeconds;
  std::optional<int> fpsCap;
  std::optional<int> scale;
};

constexpr int LargestFpsCap = 100;  // a GIF's delays are counted in hundredths of a second
constexpr int LargestScale = 8;

bool IsAnimationOption(const std::string& name) {
  return name == "--animation" || name == "--from" || name == "--to" || name == "--fps" ||
         name == "--scale";
}

// Takes one of the animation's options; the error text, or empty.
std::string TakeAnimationOption(const std::string& name, const std::string& value,
                                AnimationArguments& animation) {
  const std::string given = name + " \"" + value + "\": ";
  if (name == "--animation") {
    if (!EndsWith(value, ".gif")) {
      return given + "the file name must end in .gif";
    }
    animation.file = value;
  } else if (name == "--from" || name == "--to") {
    const auto seconds = ParseSeconds(value);
    if (!seconds) {
      return given + "not a time in seconds";
    }
    (name == "--from" ? animation.fromSeconds : animation.toSeconds) = seconds;
  } else if (name == "--fps") {
    animation.fpsCap = ParseCount(value, LargestFpsCap);
    if (!animation.fpsCap) {
      return given + "expected frames a second, 1 to " + std::to_string(LargestFpsCap);
    }
  } else {
    animation.scale = ParseCount(value, LargestScale);
    if (!animation.scale) {
      return given + "expected a whole number from 1 to " + std::to_string(LargestScale);
    }
  }
  return "";
}

// The animation asked for, or the error text when its options do not fit together.
std::string MakeAnimationRequest(const AnimationArguments& given,
                                 std::optional<AnimationRequest>& request) {
  if (!given.file) {
    const bool other = given.fromSeconds || given.toSeconds || given.fpsCap || given.scale;
    return other ? "--from, --to, --fps and --scale need --animation FILE.gif" : "";
  }
  if (given.toSeconds && *given.toSeconds <= given.fromSeconds.value_or(0)) {
    return "--to must be later than --from";
  }
  request = AnimationRequest{*given.file, given.fromSeconds.value_or(0), given.toSeconds,
                             given.fpsCap.value_or(0), given.scale.value_or(1)};
  return "";
}

// The text before the first colon and the text after it; empty when there is no colon.
std::optional<std::pair<std::string, std::string>> SplitAtColon(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    return std::nullopt;
  }
  return std::make_pair(text.substr(0, colon), text.substr(colon + 1));
}

CaptureArguments Wrong(const std::string& error) {
  CaptureArguments result;
  result.error = error;
  return result;
}

}  // namespace

std::optional<std::string> KeyBytes(std::string_view key) {
  if (key.size() == 1 && key[0] >= 0x20 && key[0] <= 0x7E) {
    return std::string(key);
  }
  for (const NamedKey& named : NamedKeys) {
    if (SameNameIgnoringCase(key, named.name)) {
      return std::string(named.bytes);
    }
  }
  return std::nullopt;
}

CaptureArguments ParseCaptureArguments(const std::vector<std::string>& arguments) {
  CaptureOptions options;
  AnimationArguments animation;
  bool keysGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> value;
    const size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const bool takesValue = name == "--key" || name == "--cast" || name == "--screenshot" ||
                            name == "--terminal-screenshot" || name == "--size" ||
                            name == "--view" || IsAnimationOption(name);
    if (name == "--help" || name == "-h") {
      CaptureArguments result;
      result.help = true;
      return result;
    }
    if (name == "--truecolor" || name == "--ansi16") {
      if (value) {
        return Wrong(name + " takes no value");
      }
      options.colorMode = name == "--truecolor" ? ColorMode::TrueColor : ColorMode::Ansi16;
      continue;
    }
    if (!takesValue) {
      return Wrong("unknown argument \"" + arguments[i] + "\"");
    }
    if (!value) {
      if (i + 1 == arguments.size()) {
        return Wrong(name + " needs a value");
      }
      value = arguments[++i];
    }
    if (IsAnimationOption(name)) {
      const std::string error = TakeAnimationOption(name, *value, animation);
      if (!error.empty()) {
        return Wrong(error);
      }
    } else if (name == "--key") {
      const auto parts = SplitAtColon(*value);
      if (!parts) {
        return Wrong("--key \"" + *value + "\": expected SECONDS:KEY, for example 1:2 or 3.5:Esc");
      }
      const auto seconds = ParseSeconds(parts->first);
      if (!seconds) {
        return Wrong("--key \"" + *value + "\": \"" + parts->first + "\" is not a time in seconds");
      }
      const auto bytes = KeyBytes(parts->second);
      if (!bytes) {
        return Wrong(
            "--key \"" + *value + "\": \"" + parts->second +
            "\" is not a key (one character, or Up, Down, Left, Right, Home, End, PgUp, PgDn, "
            "Insert, Delete, F1 to F12, Esc, Enter, Tab, Backspace, Space)");
      }
      options.keys.push_back(SimulatedInput{*seconds, *bytes});
      keysGiven = true;
    } else if (name == "--screenshot" || name == "--terminal-screenshot") {
      const auto parts = SplitAtColon(*value);
      if (!parts) {
        return Wrong(name + " \"" + *value +
                     "\": expected SECONDS:FILE.png, for example 5:guy.png");
      }
      const auto seconds = ParseSeconds(parts->first);
      if (!seconds) {
        return Wrong(name + " \"" + *value + "\": \"" + parts->first +
                     "\" is not a time in seconds");
      }
      if (!EndsWithPng(parts->second)) {
        return Wrong(name + " \"" + *value + "\": the file name must end in .png");
      }
      (name == "--screenshot" ? options.screenshots : options.terminalScreenshots)
          .push_back(ScreenshotRequest{*seconds, parts->second});
    } else if (name == "--view") {
      // The capture's terminal shows no images, so the pixel view is no choice here: its
      // screenshots (--screenshot) are the VGA's pixels already.
      const std::optional<ViewChoice> view = ParseViewChoice(*value);
      if (!view || *view == ViewChoice::Pixel) {
        return Wrong("--view \"" + *value + "\": expected auto, wide, full or half");
      }
      options.view = *view;
    } else if (name == "--cast") {
      if (value->empty()) {
        return Wrong("--cast needs a file name");
      }
      options.castFile = *value;
    } else {
      const size_t cross = value->find('x');
      const auto columns =
          cross == std::string::npos ? std::nullopt : ParseDimension(value->substr(0, cross));
      const auto rows =
          cross == std::string::npos ? std::nullopt : ParseDimension(value->substr(cross + 1));
      if (!columns || !rows) {
        return Wrong("--size \"" + *value +
                     "\": expected COLUMNSxROWS, each 1 to 1000, for example 80x50");
      }
      options.terminalSize = TerminalSize{*columns, *rows};
    }
  }
  const std::string animationError = MakeAnimationRequest(animation, options.animation);
  if (!animationError.empty()) {
    return Wrong(animationError);
  }
  if (!keysGiven) {
    options.keys.push_back(SimulatedInput{1.0, "2"});
  }
  // The simulated keyboard hands out its input in order of time.
  std::stable_sort(
      options.keys.begin(), options.keys.end(),
      [](const SimulatedInput& a, const SimulatedInput& b) { return a.atSeconds < b.atSeconds; });
  CaptureArguments result;
  result.options = options;
  return result;
}

std::string CaptureUsage() {
  return "usage: quiet-rain-capture [--key SECONDS:KEY]... [--cast FILE] [--screenshot "
         "SECONDS:FILE.png]...\n"
         "                          [--terminal-screenshot SECONDS:FILE.png]... [--size "
         "COLUMNSxROWS]\n"
         "                          [--view auto|wide|full|half] [--truecolor | --ansi16]\n"
         "                          [--animation FILE.gif [--from SECONDS] [--to SECONDS] [--fps "
         "N] [--scale N]]\n"
         "Runs the demo in virtual time in the current directory's pictures. Without --key, \"2\" "
         "is typed at 1 s.\n"
         "KEY is one character or Up, Down, Left, Right, Home, End, PgUp, PgDn, Insert, Delete, F1 "
         "to F12,\n"
         "Esc, Enter, Tab, Backspace, Space. --cast writes an asciicast v2 recording (asciinema "
         "play FILE);\n"
         "--screenshot writes a 640 x 400 PNG of the screen at that moment, as a VGA showed it;\n"
         "--terminal-screenshot a PNG of the terminal's cells, 8 x 16 pixels each, in the view "
         "that the\n"
         "terminal's size and --view give. The terminal is 80x50 in true colour unless --size or "
         "--ansi16\n"
         "say otherwise. --animation writes the run (from --from to --to, by default all of it) as "
         "an\n"
         "animated GIF of the screen as a VGA showed it, every frame for as long as it was shown, "
         "at most\n"
         "--fps frames a second (1 to 100), each pixel --scale times (1 to 8) as wide and high.\n";
}
