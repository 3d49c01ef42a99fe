// Reading the command line. The options that take a value take it as "--name value" or
// "--name=value"; the last of a repeated option counts; the flags stop nothing, so that
// "--help --bogus" is still a wrong command line.
#include "cli/Options.h"

#include <array>

namespace {

constexpr const char* SeeHelp = "; see 'quiet-rain --help'";

// One option with a value: its name, the values it takes as said in messages, and what its value
// sets; false when the value is none of them.
struct ValueOption {
  const char* name;
  const char* values;
  bool (*take)(const std::string& value, Options& options);
};

bool TakeColors(const std::string& value, Options& options) {
  const std::optional<ColorChoice> choice = ParseColorChoice(value);
  if (choice) options.colors = *choice;
  return choice.has_value();
}

bool TakeView(const std::string& value, Options& options) {
  const std::optional<ViewChoice> choice = ParseViewChoice(value);
  if (choice) options.view = *choice;
  return choice.has_value();
}

bool TakePictures(const std::string& value, Options& options) {
  if (value.empty()) return false;
  options.pictures = value;
  return true;
}

constexpr std::array<ValueOption, 3> ValueOptions{{
    {"--colors", "auto, 24bit, 256 or 16", TakeColors},
    {"--view", "auto, wide, full, half or pixel", TakeView},
    {"--pictures", "a folder", TakePictures},
}};

// Sets a flag named by `argument`; false when it names none.
bool TakeFlag(const std::string& argument, Options& options) {
  if (argument == "-h" || argument == "--help") {
    options.help = true;
  } else if (argument == "-V" || argument == "--version") {
    options.version = true;
  } else {
    return false;
  }
  return true;
}

// The error for `argument` at `i` and, when it takes a value, what it took; empty when right.
std::string TakeArgument(const std::vector<std::string>& arguments, size_t& i, Options& options) {
  const std::string& argument = arguments[i];
  if (TakeFlag(argument, options)) {
    return "";
  }
  for (const ValueOption& option : ValueOptions) {
    const std::string name = option.name;
    std::optional<std::string> value;
    if (argument == name) {
      if (i + 1 == arguments.size()) {
        return "quiet-rain: " + name + " needs a value: " + option.values + SeeHelp;
      }
      value = arguments[++i];
    } else if (argument.starts_with(name + "=")) {
      value = argument.substr(name.size() + 1);
    } else {
      continue;
    }
    if (!option.take(*value, options)) {
      return "quiet-rain: " + name + " takes " + option.values + ", not '" + *value + "'" + SeeHelp;
    }
    return "";
  }
  return "quiet-rain: unknown option '" + argument + "'" + SeeHelp;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  for (size_t i = 0; i < arguments.size() && parsed.error.empty(); ++i) {
    parsed.error = TakeArgument(arguments, i, parsed.options);
  }
  return parsed;
}

std::string UsageText() {
  return "usage: quiet-rain [--colors auto|24bit|256|16] [--view auto|wide|full|half|pixel]\n"
         "                  [--pictures DIR]\n"
         "       quiet-rain --help | --version\n"
         "\n"
         "\"Forty ticks of quiet rain\", a text-mode demo by Vortalune: one question, then six\n"
         "scenes of about ten seconds each in coloured character cells, then an end screen.\n"
         "\n"
         "Options:\n"
         "  --colors auto|24bit|256|16  the colours to use; auto asks the terminal\n"
         "  --view auto|wide|full|half|pixel\n"
         "                              the view of the pictures; auto takes the pixel\n"
         "                              view where the terminal shows sixel or kitty\n"
         "                              images with a pixel for every VGA pixel, else the\n"
         "                              largest that fits (wide from 160 x 50, full from\n"
         "                              80 x 50, half blocks from 80 x 23); pixel draws\n"
         "                              the VGA screen as pixels in any terminal that\n"
         "                              shows images, and falls back to the others\n"
         "                              elsewhere\n"
         "  --pictures DIR              read the ten pictures (gubbe1.raw ... text3.raw) from DIR\n"
         "  -h, --help                  show this text and exit\n"
         "  -V, --version               show the version and exit\n"
         "\n"
         "Keys: at \"Enter your choise:\", 2 plays the demo and 1 waits 50 seconds, then shows\n"
         "the end screen; any key stops the pictures or cuts the end screen short.\n"
         "\n"
         "The pictures are read from DIR when given; else from the current directory when it\n"
         "holds any of them; else from the program's own folder: ../share/quiet-rain beside an\n"
         "installed bin/, or pictures/ beside the program in its build tree.\n";
}

std::string VersionText() { return std::string("quiet-rain ") + QUIET_RAIN_VERSION; }
