// The reading of options, operands and "--" as getopt_long does it, with the order of the options
// kept, since some programs count the last of a repeated option and others every one.
#include "cli/CommandLine.h"

#include <string_view>

namespace {

// The option that `name` names: its exact long name, else the one long name it begins; several
// candidates when it begins more than one, none when it begins none.
std::vector<size_t> MatchLongName(std::span<const OptionName> table, std::string_view name) {
  std::vector<size_t> beginnings;
  if (name.empty()) return beginnings;
  for (size_t i = 0; i < table.size(); ++i) {
    const std::string_view longName = table[i].longName;
    if (longName == name) return {i};
    if (longName.starts_with(name)) beginnings.push_back(i);
  }
  return beginnings;
}

// Gives `option` the argument after `arguments[i]` as its value; false when there is none.
bool TakeNextAsValue(const std::vector<std::string>& arguments, size_t& i, size_t option,
                     ReadCommandLine& read) {
  if (i + 1 == arguments.size()) {
    read.problem = CommandLineProblem::ValueMissing;
    return false;
  }
  read.options.push_back({option, arguments[++i]});
  return true;
}

// Reads the long option at `arguments[i]` (without its "--"), taking the next argument as its
// value when it wants one; false after a problem.
bool TakeLong(std::span<const OptionName> table, const std::vector<std::string>& arguments,
              size_t& i, ReadCommandLine& read) {
  const std::string_view text = std::string_view(arguments[i]).substr(2);
  const size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  const std::vector<size_t> matches = MatchLongName(table, name);
  if (matches.size() != 1) {
    read.problem = matches.empty() ? CommandLineProblem::Unknown : CommandLineProblem::Ambiguous;
    read.argument = "--" + std::string(name);
    read.matches = matches;
    return false;
  }
  const size_t option = matches.front();
  read.option = option;
  if (!table[option].TakesValue()) {
    if (equals != std::string_view::npos) {
      read.problem = CommandLineProblem::ValueNotTaken;
      return false;
    }
    read.options.push_back({option, ""});
  } else if (equals != std::string_view::npos) {
    read.options.push_back({option, std::string(text.substr(equals + 1))});
  } else {
    return TakeNextAsValue(arguments, i, option, read);
  }
  return true;
}

// Reads the short flags at `arguments[i]` ("-hV"); a letter that takes a value takes the rest of
// the argument, or else the next argument. False after a problem.
bool TakeShort(std::span<const OptionName> table, const std::vector<std::string>& arguments,
               size_t& i, ReadCommandLine& read) {
  const std::string& text = arguments[i];
  for (size_t k = 1; k < text.size(); ++k) {
    size_t option = table.size();
    for (size_t j = 0; j < table.size(); ++j) {
      if (table[j].shortName != 0 && table[j].shortName == text[k]) option = j;
    }
    if (option == table.size()) {
      read.problem = CommandLineProblem::Unknown;
      read.argument = std::string("-") + text[k];
      return false;
    }
    read.option = option;
    if (!table[option].TakesValue()) {
      read.options.push_back({option, ""});
      continue;
    }
    if (k + 1 == text.size()) return TakeNextAsValue(arguments, i, option, read);
    read.options.push_back({option, text.substr(k + 1)});
    return true;
  }
  return true;
}

}  // namespace

ReadCommandLine ReadArguments(std::span<const OptionName> table,
                              const std::vector<std::string>& arguments) {
  ReadCommandLine read;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      read.operands.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (!(argument[1] == '-' ? TakeLong(table, arguments, i, read)
                                    : TakeShort(table, arguments, i, read))) {
      return read;
    }
  }
  return read;
}

std::string LongForm(std::span<const OptionName> table, size_t index) {
  return std::string("--") + table[index].longName;
}

std::string AlternativesText(std::span<const OptionName> table,
                             const std::vector<size_t>& matches) {
  std::string text;
  for (size_t k = 0; k < matches.size(); ++k) {
    if (k > 0) text += k + 1 == matches.size() ? " or " : ", ";
    text += "'" + LongForm(table, matches[k]) + "'";
  }
  return text;
}
