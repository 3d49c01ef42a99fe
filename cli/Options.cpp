// Reading the command line.
#include "cli/Options.h"

namespace {

constexpr const char* ColorValues = "auto, 24bit, 256 or 16";

// Sets the colour choice from the text of --colors; false when the text is none of the values.
bool TakeColors(const std::string& value, ParsedOptions& parsed) {
  const std::optional<ColorChoice> choice = ParseColorChoice(value);
  if (!choice) {
    parsed.error =
        "quiet-rain: --colors takes " + std::string(ColorValues) + ", not '" + value + "'";
    return false;
  }
  parsed.options.colors = *choice;
  return true;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--colors") {
      if (i + 1 == arguments.size()) {
        parsed.error = "quiet-rain: --colors needs a value: " + std::string(ColorValues);
        return parsed;
      }
      if (!TakeColors(arguments[++i], parsed)) return parsed;
    } else if (argument.starts_with("--colors=")) {
      if (!TakeColors(argument.substr(9), parsed)) return parsed;
    } else {
      parsed.error = "quiet-rain: unknown argument '" + argument +
                     "'; the demo takes only --colors auto|24bit|256|16";
      return parsed;
    }
  }
  return parsed;
}
