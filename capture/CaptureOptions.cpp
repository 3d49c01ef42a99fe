// Parsing the capture tool's command line. Every mistake is reported as one line that names the
// argument, so that a script that calls the tool learns what to fix.
#include "capture/CaptureOptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "pc/EscapedText.h"

namespace {

// An argument as a message names it: in double quotes, its control bytes escaped.
std::string Quoted(const std::string& text) { return "\"" + EscapedText(text) + "\""; }

// Pairs a key's name with what the terminal sends for it. KeyBytes builds a std::string from
// `bytes` up to the terminating zero, so a sequence that itself held a zero byte would be cut
// short there.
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

// The sizes are compared first, because std::equal is told only where `a` ends and would read past
// a shorter `b`. The casts to unsigned char are needed since std::tolower is undefined for a
// negative char.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A time in seconds: a plain non-negative decimal number, nothing after it.
std::optional<double> ParseSeconds(const std::string& text) {
  // std::strtod would also skip leading blanks and accept a sign, "inf" or "nan". Looking at the
  // first character turns these away, so "-1" and " 2" fail here while "3.5" and ".5" go on.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) {
    return std::nullopt;
  }
  // std::strtod sets errno for a value out of range but never clears it, so an error left by an
  // earlier call would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // The number has to use up the whole text: "3s" stops at the "s" and fails. A lone "." passes
  // the first check but converts nothing, which leaves `end` at the start, so it fails here too.
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(seconds)) {
    return std::nullopt;
  }
  return seconds;
}

// A whole number from 1 to `largest`, digits only.
std::optional<int> ParseCount(const std::string& text, int largest) {
  // The limit of four characters keeps std::atoi within the range of int, 9999 at most, and still
  // lets through the largest bound used here, 1000. Leading zeros count towards it: "0080" gives
  // 80, "00080" is refused.
  if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    return std::nullopt;
  }
  const int value = std::atoi(text.c_str());
  // Digits alone do not make a count: "0" and "0000" get this far and are refused here.
  if (value < 1 || value > largest) {
    return std::nullopt;
  }
  return value;
}

std::optional<int16_t> ParseDimension(const std::string& text) {
  // The bound of 1000 is what makes the narrowing to int16_t below lossless; a bound above 32767
  // would break it.
  const std::optional<int> value = ParseCount(text, 1000);
  return value ? std::optional<int16_t>(static_cast<int16_t>(*value)) : std::nullopt;
}

bool EndsWith(std::string_view file, std::string_view extension) {
  // The name must be longer than the extension, so a bare ".png" is refused. The same test keeps
  // the subtraction below from wrapping around. Letter case does not matter: "guy.PNG" passes.
  return file.size() > extension.size() &&
         SameNameIgnoringCase(file.substr(file.size() - extension.size()), extension);
}

bool EndsWithPng(std::string_view file) { return EndsWith(file, ".png"); }

// The animation's options as given, in any order; checked together once all are read.
struct AnimationArguments {
  // An empty field means that the option was not given, which MakeAnimationRequest has to tell
  // apart from a given value that equals the default, such as `--from 0`. An option given twice
  // keeps its last value.
  std::optional<std::string> file;
  std::optional<double> fromSeconds;
  std::optional<double> toSeconds;
  std::optional<int> fpsCap;
  std::optional<int> scale;
};

constexpr int LargestFpsCap = 100;  // a GIF's delays are counted in hundredths of a second
constexpr int LargestScale = 8;

// The names must stay in step with TakeAnimationOption, whose last branch takes any name it has
// not tested for as --scale.
bool IsAnimationOption(const std::string& name) {
  return name == "--animation" || name == "--from" || name == "--to" || name == "--fps" ||
         name == "--scale";
}

// Takes one of the animation's options; the error text, or empty.
std::string TakeAnimationOption(const std::string& name, const std::string& value,
                                AnimationArguments& animation) {
  // The common start of the messages below, for example `--fps "200": `, to which each branch adds
  // what it expected.
  const std::string given = name + " " + Quoted(value) + ": ";
  if (name == "--animation") {
    // This refuses an empty value as well, since EndsWith wants at least one character before the
    // extension.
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
    // The result is stored before it is checked. A refused value leaves the field empty, but the
    // error text then ends the whole parse, so that is never mistaken for an option not given.
    animation.fpsCap = ParseCount(value, LargestFpsCap);
    if (!animation.fpsCap) {
      return given + "expected frames a second, 1 to " + std::to_string(LargestFpsCap);
    }
  } else {
    // Only --scale is left here, because ParseCaptureArguments calls this function just for names
    // that IsAnimationOption accepts.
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
  // Without a file there are two cases: none of the other options was given, so `request` stays
  // empty and no animation is made, or one was given and has nothing to apply to.
  if (!given.file) {
    // These test whether a value is present, not what it is, so `--from 0` alone is reported too.
    const bool other = given.fromSeconds || given.toSeconds || given.fpsCap || given.scale;
    return other ? "--from, --to, --fps and --scale need --animation FILE.gif" : "";
  }
  // A missing --from counts as 0, so `--to 0` alone is refused, and so is an empty span such as
  // `--from 5 --to 5`.
  if (given.toSeconds && *given.toSeconds <= given.fromSeconds.value_or(0)) {
    return "--to must be later than --from";
  }
  // Here the options not given get their defaults. A cap of 0 means no cap and cannot clash with a
  // user's value, as ParseCount gives nothing below 1. An absent --to stays empty, because the
  // run's end is not known yet.
  request = AnimationRequest{*given.file, given.fromSeconds.value_or(0), given.toSeconds,
                             given.fpsCap.value_or(0), given.scale.value_or(1)};
  return "";
}

// The text before the first colon and the text after it; empty when there is no colon.
std::optional<std::pair<std::string, std::string>> SplitAtColon(const std::string& text) {
  // Splitting at the first colon leaves later ones in the second part: "3::" types a colon at 3 s,
  // and "5:a:b.png" names the file "a:b.png".
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    return std::nullopt;
  }
  // A colon at the very end gives an empty second part, not a failure; the callers refuse it as a
  // key or a file name.
  return std::make_pair(text.substr(0, colon), text.substr(colon + 1));
}

// Leaves `options` empty, so nothing read before the mistake reaches the caller.
CaptureArguments Wrong(const std::string& error) {
  CaptureArguments result;
  result.error = error;
  return result;
}

// The options, in the order --help lists them.
constexpr std::array<OptionName, 16> OptionTable{{
    {"key", 0, "SECONDS:KEY"},
    {"cast", 0, "FILE"},
    {"screenshot", 0, "SECONDS:FILE.png"},
    {"terminal-screenshot", 0, "SECONDS:FILE.png"},
    {"animation", 0, "FILE.gif"},
    {"from", 0, "SECONDS"},
    {"to", 0, "SECONDS"},
    {"fps", 0, "N"},
    {"scale", 0, "N"},
    {"size", 0, "COLUMNSxROWS"},
    {"view", 0, "auto|wide|full|half"},
    {"truecolor"},
    {"ansi16"},
    {"pictures", 0, "DIR"},
    {"help", 'h'},
    {"version", 'V'},
}};

// The one line for what went wrong in reading the command line itself.
std::string ProblemText(const ReadCommandLine& read) {
  const std::string name = LongForm(OptionTable, read.option);
  // Unknown and ambiguous arguments are shown as they were typed, the other problems by the
  // option's long name. The default case serves a missing value; ParseCaptureArguments calls this
  // only when there is a problem.
  switch (read.problem) {
    case CommandLineProblem::Unknown: return "unknown argument " + Quoted(read.argument);
    case CommandLineProblem::Ambiguous:
      return "option '" + EscapedText(read.argument) +
             "' is ambiguous: " + AlternativesText(OptionTable, read.matches);
    case CommandLineProblem::ValueNotTaken: return name + " takes no value";
    default: return name + " needs a value";
  }
}

}  // namespace

// A single printable character is tried first and keeps its case, so "a" and "A" differ, while the
// names in the table match in any case. An empty key matches no name and gives nothing.
std::optional<std::string> KeyBytes(std::string_view key) {
  // The range is printable ASCII. A byte above 0x7E fails whether char is signed or not, since it
  // is then either negative or too large.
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

// Takes the options one by one and stops at the first mistake. Checks that involve several options
// wait until the loop is over, as the options may come in any order.
CaptureArguments ParseCaptureArguments(const std::vector<std::string>& arguments) {
  CaptureOptions options;
  AnimationArguments animation;
  bool keysGiven = false;
  const ReadCommandLine read = ReadArguments(OptionTable, arguments);
  if (read.problem != CommandLineProblem::None) {
    return Wrong(ProblemText(read));
  }
  if (!read.operands.empty()) {
    return Wrong("extra operand " + Quoted(read.operands.front()));
  }
  for (const TakenOption& taken : read.options) {
    // The comparisons below rely on this being the full name with its dashes, however the option
    // was typed, such as `-h` for "--help".
    const std::string name = LongForm(OptionTable, taken.option);
    const std::string& value = taken.value;
    // Returns at once, so options after it are not examined: `--help --fps 0` shows the help,
    // `--fps 0 --help` reports the rate. `options` stays empty with no error text, so a caller
    // must look at `help` and `version` too.
    if (name == "--help" || name == "--version") {
      CaptureArguments result;
      (name == "--help" ? result.help : result.version) = true;
      return result;
    }
    if (name == "--truecolor" || name == "--ansi16") {
      // The last of the two options on the command line wins.
      options.colorMode = name == "--truecolor" ? ColorMode::TrueColor : ColorMode::Ansi16;
      continue;
    }
    if (name == "--pictures") {
      if (value.empty()) {
        return Wrong("--pictures needs a folder");
      }
      options.pictures = value;
      continue;
    }
    if (IsAnimationOption(name)) {
      // Only the value by itself is checked here; whether the animation's options fit together is
      // decided after the loop.
      const std::string error = TakeAnimationOption(name, value, animation);
      if (!error.empty()) {
        return Wrong(error);
      }
    } else if (name == "--key") {
      const auto parts = SplitAtColon(value);
      if (!parts) {
        return Wrong("--key " + Quoted(value) +
                     ": expected SECONDS:KEY, for example 1:2 or 3.5:Esc");
      }
      const auto seconds = ParseSeconds(parts->first);
      if (!seconds) {
        return Wrong("--key " + Quoted(value) + ": " + Quoted(parts->first) +
                     " is not a time in seconds");
      }
      const auto bytes = KeyBytes(parts->second);
      if (!bytes) {
        return Wrong(
            "--key " + Quoted(value) + ": " + Quoted(parts->second) +
            " is not a key (one character, or Up, Down, Left, Right, Home, End, PgUp, PgDn, "
            "Insert, Delete, F1 to F12, Esc, Enter, Tab, Backspace, Space)");
      }
      // Keys are collected in the order given. The stable sort after the loop keeps that order for
      // keys with equal times, so `--key 1:a --key 1:b` types "a" and then "b".
      options.keys.push_back(SimulatedInput{*seconds, *bytes});
      // Any --key replaces the default input added after the loop.
      keysGiven = true;
    } else if (name == "--screenshot" || name == "--terminal-screenshot") {
      // Both options share one format and differ only in the list that takes the request. Each use
      // adds a request, so they can be repeated.
      const auto parts = SplitAtColon(value);
      if (!parts) {
        return Wrong(name + " " + Quoted(value) +
                     ": expected SECONDS:FILE.png, for example 5:guy.png");
      }
      const auto seconds = ParseSeconds(parts->first);
      if (!seconds) {
        return Wrong(name + " " + Quoted(value) + ": " + Quoted(parts->first) +
                     " is not a time in seconds");
      }
      if (!EndsWithPng(parts->second)) {
        return Wrong(name + " " + Quoted(value) + ": the file name must end in .png");
      }
      (name == "--screenshot" ? options.screenshots : options.terminalScreenshots)
          .push_back(ScreenshotRequest{*seconds, parts->second});
    } else if (name == "--view") {
      // The capture's terminal shows no images, so the pixel view is no choice here: its
      // screenshots (--screenshot) are the VGA's pixels already.
      const std::optional<ViewChoice> view = ParseViewChoice(value);
      if (!view || *view == ViewChoice::Pixel) {
        return Wrong("--view " + Quoted(value) + ": expected auto, wide, full or half");
      }
      options.view = *view;
    } else if (name == "--cast") {
      if (value.empty()) {
        return Wrong("--cast needs a file name");
      }
      options.castFile = value;
    } else {
      // Every other name in OptionTable is handled above, so this is --size; a new option without
      // its own branch would end up here. The split is at the first lower-case "x": "80X50" has
      // none, and "80x50x2" leaves "50x2", which is not all digits.
      const size_t cross = value.find('x');
      const auto columns =
          cross == std::string::npos ? std::nullopt : ParseDimension(value.substr(0, cross));
      const auto rows =
          cross == std::string::npos ? std::nullopt : ParseDimension(value.substr(cross + 1));
      if (!columns || !rows) {
        return Wrong("--size " + Quoted(value) +
                     ": expected COLUMNSxROWS, each 1 to 1000, for example 80x50");
      }
      options.terminalSize = TerminalSize{*columns, *rows};
    }
  }
  // This has to follow the loop, since --to may stand before --from, and both before --animation.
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
  // The only place where `options` is filled, reached after every check has passed.
  CaptureArguments result;
  result.options = options;
  return result;
}

// OptionTable has static storage, so the span stays valid after the return.
std::span<const OptionName> CaptureOptionNames() { return OptionTable; }

// The text repeats values kept elsewhere: LargestFpsCap, LargestScale, the names in NamedKeys, the
// default terminal size and the default key at 1 s. A change to one of them has to be made here as
// well.
std::string CaptureUsage() {
  return "usage: quiet-rain-capture [--key SECONDS:KEY]... [--cast FILE]\n"
         "         [--screenshot SECONDS:FILE.png]...\n"
         "         [--terminal-screenshot SECONDS:FILE.png]...\n"
         "         [--animation FILE.gif [--from SECONDS] [--to SECONDS] [--fps N]\n"
         "         [--scale N]] [--size COLUMNSxROWS] [--view auto|wide|full|half]\n"
         "         [--truecolor | --ansi16] [--pictures DIR]\n"
         "       quiet-rain-capture -h | --help | -V | --version\n"
         "\n"
         "Runs the demo in virtual time and writes what it showed. A run that ends in the\n"
         "demo's error writes nothing and ends with status 1.\n"
         "\n"
         "Options (a long one may be shortened to any beginning that names only it):\n"
         "  --key SECONDS:KEY\n"
         "                  type KEY at that moment: one character, or Up, Down, Left,\n"
         "                  Right, Home, End, PgUp, PgDn, Insert, Delete, F1 to F12, Esc,\n"
         "                  Enter, Tab, Backspace, Space; without any, 2 at 1 s\n"
         "  --cast FILE     write an asciicast v2 recording (asciinema play FILE)\n"
         "  --screenshot SECONDS:FILE.png\n"
         "                  a 640 x 400 PNG of the screen at that moment, as a VGA\n"
         "                  showed it\n"
         "  --terminal-screenshot SECONDS:FILE.png\n"
         "                  a PNG of the terminal's cells, 8 x 16 pixels each, in the\n"
         "                  view that the terminal's size and --view give\n"
         "  --animation FILE.gif\n"
         "                  the run as an animated GIF of the screen as a VGA showed it,\n"
         "                  every frame for as long as it was shown\n"
         "  --from SECONDS  the animation starts there (default 0)\n"
         "  --to SECONDS    the animation ends there (default: the run's end)\n"
         "  --fps N         at most N frames a second in the animation (1 to 100)\n"
         "  --scale N       every pixel of the animation N x N pixels (1 to 8)\n"
         "  --size COLUMNSxROWS\n"
         "                  the simulated terminal's size (default 80x50)\n"
         "  --view auto|wide|full|half\n"
         "                  the view of the pictures, as the demo's own option asks\n"
         "  --truecolor     24-bit colours (the default)\n"
         "  --ansi16        the 16 colours of the terminal's theme\n"
         "  --pictures DIR  read the ten pictures from DIR; else from the current\n"
         "                  directory when it holds any of them; else from\n"
         "                  ../share/quiet-rain beside the installed program, or\n"
         "                  pictures/ beside it in its build tree\n"
         "  -h, --help      show this text and exit\n"
         "  -V, --version   show the version and the licence, and exit\n";
}
