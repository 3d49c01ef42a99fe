// The demo's options and what each of them sets, read from the command line as getopt_long reads
// it (cli/CommandLine.h), with the messages for a wrong one.
#include "cli/Options.h"

#include <array>

#include "pc/EscapedText.h"

namespace {

// Turns the demo's arguments into an Options value or a one-line error, and builds the --help and
// --version texts. ParseOptions hands the table to ReadArguments, applies the options that come
// back through Take, and then words a problem or an extra operand. The table index ties these
// parts together: ReadArguments reports options by it, Take switches on it, and the messages look
// up names and value words with it. Nothing is printed here and no state is kept between calls.
constexpr const char* SeeHelp = "; see 'quiet-rain --help'";

// The options, in the order --help and the manual list them.
constexpr std::array<OptionName, 7> OptionTable{{
    {"colors", 0, "auto|24bit|256|16"},
    {"view", 0, "auto|wide|full|half|pixel"},
    {"pictures", 0, "DIR"},
    {"play"},
    {"loop"},
    {"help", 'h'},
    {"version", 'V'},
}};
// Each enumerator is the index of its entry in OptionTable, so both must keep the same order;
// moving a table row alone would make Take set the wrong option. The three options with a value
// must also stay first, because ValueWords has entries for indices 0 to 2 only.
enum OptionIndex : size_t { Colors, View, Pictures, Play, Loop, Help, Version };

// The values an option takes, as said in messages.
constexpr std::array<const char*, 3> ValueWords{"auto, 24bit, 256 or 16",
                                                "auto, wide, full, half or pixel", "a folder"};

// Sets what `taken` asks for; false when its value is none that the option takes.
bool Take(const TakenOption& taken, Options& options) {
  switch (taken.option) {
    case Colors: {
      const std::optional<ColorChoice> choice = ParseColorChoice(taken.value);
      // A value that does not parse leaves the earlier setting as it was, and the false result
      // makes ParseOptions stop with a message.
      if (choice) options.colors = *choice;
      return choice.has_value();
    }
    case View: {
      const std::optional<ViewChoice> choice = ParseViewChoice(taken.value);
      if (choice) options.view = *choice;
      return choice.has_value();
    }
    case Pictures:
      // "--pictures=" arrives here with an empty value and is refused with "--pictures takes a
      // folder, not ''".
      if (taken.value.empty()) return false;
      options.pictures = taken.value;
      return true;
    case Play: options.play = true; return true;
    case Loop: options.loop = true; return true;
    case Help: options.help = true; return true;
    // Version is the one index left; a new table entry without a case of its own would land here
    // too.
    default: options.version = true; return true;
  }
}

// The one line for what went wrong in reading the command line.
std::string ProblemText(const ReadCommandLine& read) {
  // Unknown and Ambiguous do not use this name. For them read.option is 0 or the option matched
  // last before the problem, so the lookup stays inside the table.
  const std::string name = LongForm(OptionTable, read.option);
  switch (read.problem) {
    case CommandLineProblem::Unknown: return "unknown option '" + EscapedText(read.argument) + "'";
    case CommandLineProblem::Ambiguous:
      // "--v" begins both view and version, which gives "option '--v' is ambiguous: '--view' or
      // '--version'".
      return "option '" + EscapedText(read.argument) +
             "' is ambiguous: " + AlternativesText(OptionTable, read.matches);
    case CommandLineProblem::ValueNotTaken: return name + " takes no value";
    // This is ValueMissing, which arises only for an option that takes a value, so the index stays
    // within ValueWords.
    default: return name + " needs a value: " + ValueWords[read.option];
  }
}

}  // namespace

// The span points into a constant with static storage, so it stays valid for the whole run.
std::span<const OptionName> OptionNames() { return OptionTable; }

// The options count in their order, the last of a repeated one winning; a flag stops nothing, so
// that "--help --bogus" is still a wrong command line.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  const ReadCommandLine read = ReadArguments(OptionTable, arguments);
  // Options read before a problem are applied first, so "--pictures= --bogus" complains about the
  // folder, not about the unknown option.
  for (const TakenOption& taken : read.options) {
    if (!Take(taken, parsed.options)) {
      parsed.error = "quiet-rain: " + LongForm(OptionTable, taken.option) + " takes " +
                     ValueWords[taken.option] + ", not '" + EscapedText(taken.value) + "'" +
                     SeeHelp;
      return parsed;
    }
  }
  // A reading problem outranks an extra operand, and of several operands only the first is named.
  if (read.problem != CommandLineProblem::None) {
    parsed.error = "quiet-rain: " + ProblemText(read) + SeeHelp;
  } else if (!read.operands.empty()) {
    parsed.error =
        "quiet-rain: extra operand '" + EscapedText(read.operands.front()) + "'" + SeeHelp;
  }
  return parsed;
}

// This text is written out by hand, so a change to OptionTable or to the values an option takes
// has to be repeated here.
std::string UsageText() {
  return "usage: quiet-rain [--colors auto|24bit|256|16]\n"
         "                  [--view auto|wide|full|half|pixel] [--pictures DIR]\n"
         "                  [--play] [--loop]\n"
         "       quiet-rain -h | --help | -V | --version\n"
         "\n"
         "\"Forty ticks of quiet rain\", a text-mode demo by Vortalune: one question, then\n"
         "six scenes of about ten seconds each in coloured character cells, then an end\n"
         "screen.\n"
         "\n"
         "Options (a long one may be shortened to any beginning that names only it):\n"
         "  --colors auto|24bit|256|16\n"
         "                  the colours to use; auto asks the terminal\n"
         "  --view auto|wide|full|half|pixel\n"
         "                  the view of the pictures; auto takes the pixel view where\n"
         "                  the terminal shows sixel or kitty images with a pixel for\n"
         "                  every VGA pixel, else the largest that fits (wide from\n"
         "                  160 x 50, full from 80 x 50, half blocks from 80 x 23);\n"
         "                  pixel draws the VGA screen as pixels in any terminal that\n"
         "                  shows images, and falls back to the others elsewhere\n"
         "  --pictures DIR  read the ten pictures (gubbe1.raw ... text3.raw) from DIR\n"
         "  --play          play the scenes at once, without the question (as its 2)\n"
         "  --loop          play the scenes again and again until a key, with no end\n"
         "                  screen: with --play, a screensaver or a lock screen\n"
         "  -h, --help      show this text and exit\n"
         "  -V, --version   show the version and the licence, and exit\n"
         "\n"
         "Keys: at \"Enter your choise:\", 2 plays the demo and 1 waits 50 seconds, then\n"
         "shows the end screen; any key stops the pictures or cuts the end screen short.\n"
         "\n"
         "The pictures are read from DIR when given; else from the current directory when\n"
         "it holds any of them; else from the program's own folder: ../share/quiet-rain\n"
         "beside the folder of the installed program, or pictures/ beside the program in\n"
         "its build tree.\n";
}

std::string VersionText(const std::string& program, bool drawsWithConsoleFonts) {
  std::string text = program + " " + QUIET_RAIN_VERSION +
                     "\n"
                     "Copyright (C) 2026 Vortalune\n"
                     "License MIT: <https://opensource.org/licenses/MIT>\n"
                     "This is free software: you are free to change and redistribute it.\n"
                     "There is NO WARRANTY, to the extent permitted by law.\n";
  if (drawsWithConsoleFonts) {
    text +=
        "Its VGA glyphs are drawn from the console fonts of Debian's console-setup, whose\n"
        "notices go with it in the file copyright of its documentation.\n";
  }
  return text;
}
