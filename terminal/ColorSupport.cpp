// The colour decisions.
#include "terminal/ColorSupport.h"

// Turns option text, environment strings and query replies into a colour mode and a few yes-or-no
// facts about the terminal, keeping no state between calls. ColorQueryWanted comes before
// DecideColorMode, since it tells whether there are replies to gather; without a query, default
// replies leave the decision to the other inputs.
std::optional<ColorChoice> ParseColorChoice(std::string_view text) {
  if (text == "auto") return ColorChoice::Auto;
  if (text == "24bit") return ColorChoice::TrueColor;
  if (text == "256") return ColorChoice::Indexed256;
  if (text == "16") return ColorChoice::Ansi16;
  return std::nullopt;
}

bool EnvironmentDeclaresTrueColor(const ColorEnvironment& environment) {
  return environment.colorTerm == "truecolor" || environment.colorTerm == "24bit" ||
         environment.term.ends_with("-direct");
}

bool ColorQueryWanted(ColorChoice choice, const ColorEnvironment& environment) {
  return choice == ColorChoice::Auto && !EnvironmentDeclaresTrueColor(environment);
}

// The hyphen keeps out longer names that merely begin with "linux".
bool OnLinuxConsole(std::string_view term) { return term == "linux" || term.starts_with("linux-"); }

ColorMode DecideColorMode(ColorChoice choice, const ColorEnvironment& environment,
                          const ColorReplies& replies) {
  // Tested ahead of the environment, so Auto with COLORTERM "truecolor" still gives dim
  // backgrounds here; an explicit "256" or "24bit" passes on to the switch and is obeyed.
  if (OnLinuxConsole(environment.term) &&
      (choice == ColorChoice::Auto || choice == ColorChoice::Ansi16)) {
    return ColorMode::Ansi16DimBackgrounds;
  }
  switch (choice) {
    case ColorChoice::Ansi16: return ColorMode::Ansi16;
    case ColorChoice::Indexed256: return ColorMode::Indexed256;
    case ColorChoice::TrueColor: return ColorMode::TrueColor;
    case ColorChoice::Auto: break;
  }
  // The richer mode is tested first: TERM "xterm-256color" with COLORTERM "truecolor" gives
  // TrueColor, not Indexed256.
  if (EnvironmentDeclaresTrueColor(environment) || replies.trueColorShown) {
    return ColorMode::TrueColor;
  }
  // A terminal that reports the colour it was given as a 256-colour entry takes those codes,
  // whatever its TERM says (mlterm names itself xterm).
  if (replies.indexedColorShown || environment.term.find("256color") != std::string::npos) {
    return ColorMode::Indexed256;
  }
  return ColorMode::Ansi16;
}

// An unset TERM is empty, so it does not count as dumb.
bool TerminalIsDumb(const ColorEnvironment& environment) { return environment.term == "dumb"; }

bool InsideGnuScreen(const MultiplexerEnvironment& environment) {
  // A non-empty TMUX overrides both other signs, so TERM "screen-256color" inside tmux gives
  // false, and ErasesFillWithBackground then gives true.
  return environment.tmux.empty() &&
         (!environment.screenSession.empty() || environment.term.starts_with("screen"));
}

bool ErasesFillWithBackground(const MultiplexerEnvironment& environment) {
  return !InsideGnuScreen(environment);
}
