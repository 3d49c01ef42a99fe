// Reading a command line as GNU getopt_long reads it, for the demo and the capture tool alike:
// long options by their full name or any unique beginning of it, "--name=value" or "--name value",
// short flags alone or together ("-hV"), operands anywhere, and "--" ending the options. What the
// options mean, and how a mistake is worded, is each program's own.
#pragma once

#include <span>
#include <string>
#include <vector>

// One option a program takes: its long name without the dashes, its short letter (0 for none),
// and the value it takes as its usage text names it ("DIR", "auto|wide"), null for a flag.
struct OptionName {
  const char* longName;
  char shortName = 0;
  const char* value = nullptr;

  bool TakesValue() const { return value != nullptr; }
};

// One option as the command line gave it: which entry of the table, and its value.
struct TakenOption {
  size_t option = 0;  // the index into the table
  std::string value;  // empty for a flag
};

enum class CommandLineProblem {
  None,
  Unknown,        // no option of that name: `argument` is "--name" or "-x"
  Ambiguous,      // a beginning of several long names: `argument` is "--v"
  ValueNotTaken,  // "--help=yes": `option` is the flag's index
  ValueMissing,   // the last argument wants a value: `option` is its index
};

struct ReadCommandLine {
  std::vector<TakenOption> options;   // in the order given, up to the first problem
  std::vector<std::string> operands;  // the arguments that are no option, in order
  CommandLineProblem problem = CommandLineProblem::None;
  std::string argument;         // the option as written, without "=value", for Unknown/Ambiguous
  size_t option = 0;            // for ValueNotTaken and ValueMissing
  std::vector<size_t> matches;  // for Ambiguous: the options whose names begin so
};

ReadCommandLine ReadArguments(std::span<const OptionName> table,
                              const std::vector<std::string>& arguments);

// "--name" for the option at `index` of `table`.
std::string LongForm(std::span<const OptionName> table, size_t index);

// "'--version' or '--view'": the options at `matches`, for an ambiguity's message.
std::string AlternativesText(std::span<const OptionName> table, const std::vector<size_t>& matches);
