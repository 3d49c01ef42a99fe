// Reading the command line. Every option takes one value, given as "--name value" or
// "--name=value"; the last of a repeated option counts.
#include "cli/Options.h"

#include <array>

namespace {

// One option: its name, the values it takes as said in messages, and what its value sets.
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

constexpr std::array<ValueOption, 2> ValueOptions{{
    {"--colors", "auto, 24bit, 256 or 16", TakeColors},
    {"--view", "auto, wide, full or half", TakeView},
}};

std::string UnknownArgument(const std::string& argument) {
  return "quiet-rain: unknown argument '" + argument +
         "'; the demo takes only --colors auto|24bit|256|16 and --view auto|wide|full|half";
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  for (size_t i = 0; i < arguments.size() && parsed.error.empty(); ++i) {
    const std::string& argument = arguments[i];
    const ValueOption* option = nullptr;
    std::optional<std::string> value;
    for (const ValueOption& candidate : ValueOptions) {
      const std::string name = candidate.name;
      if (argument == name) {
        option = &candidate;
        if (i + 1 < arguments.size()) value = arguments[++i];
      } else if (argument.starts_with(name + "=")) {
        option = &candidate;
        value = argument.substr(name.size() + 1);
      }
    }
    if (option == nullptr) {
      parsed.error = UnknownArgument(argument);
    } else if (!value) {
      parsed.error =
          "quiet-rain: " + std::string(option->name) + " needs a value: " + option->values;
    } else if (!option->take(*value, parsed.options)) {
      parsed.error = "quiet-rain: " + std::string(option->name) + " takes " + option->values +
                     ", not '" + *value + "'";
    }
  }
  return parsed;
}
