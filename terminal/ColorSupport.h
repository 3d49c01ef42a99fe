// Which colours a terminal can show: decided from its environment strings and its replies to one
// query at start, by pure functions, so that every case can be tested as a table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class ColorMode {
  Ansi16,      // the 16 colours of the terminal's theme, which differ from the VGA's
  Indexed256,  // the nearest entries of the standard 256-colour palette, within 10/255
  TrueColor,   // the VGA palette exactly, in 24-bit colour
  // The 16 colours as foregrounds and only the eight dim ones as backgrounds (the Linux console,
  // whose default palette is the VGA's): each cell's bright colour is drawn in its foreground.
  Ansi16DimBackgrounds,
};

// What the user asked for with --colors; Auto lets the terminal's facts decide.
enum class ColorChoice { Auto, Ansi16, Indexed256, TrueColor };

// The environment strings that speak of colour; an unset variable is empty.
struct ColorEnvironment {
  std::string colorTerm;
  std::string term;
};

// The environment strings that tell a terminal multiplexer; an unset variable is empty.
struct MultiplexerEnvironment {
  std::string term;
  std::string tmux;           // TMUX: set inside tmux
  std::string screenSession;  // STY: set inside GNU screen
};

// What the terminal answered to the colour query (see TerminalReplies.h).
struct ColorReplies {
  bool trueColorShown = false;     // it reported back the 24-bit colour it was given
  bool indexedColorShown = false;  // it reported the colour in the 256-colour form (38;5;N)
};

// "auto", "24bit", "256" or "16"; empty for anything else.
std::optional<ColorChoice> ParseColorChoice(std::string_view text);

// The environment declares 24-bit colour: COLORTERM "truecolor" or "24bit", or a TERM whose name
// ends in "-direct".
bool EnvironmentDeclaresTrueColor(const ColorEnvironment& environment);

// Whether the terminal is to be asked: only when the choice is left to detection and the
// environment does not already settle it.
bool ColorQueryWanted(ColorChoice choice, const ColorEnvironment& environment);

// The Linux console: its TERM is "linux" or one of its variants.
bool OnLinuxConsole(std::string_view term);

// The colour mode: the user's choice when there is one; else 24-bit when the environment or the
// replies show it, 256 when the reply shows the 256-colour form or TERM names a 256-colour
// terminal, and the 16 theme colours otherwise. On the Linux console the 16 colours, left to
// detection or chosen, are the console's 16 on its eight backgrounds: it shows no more, whatever
// COLORTERM says.
ColorMode DecideColorMode(ColorChoice choice, const ColorEnvironment& environment,
                          const ColorReplies& replies);

// A terminal that cannot move its cursor or show colours (TERM=dumb): the demo cannot be shown.
bool TerminalIsDumb(const ColorEnvironment& environment);

// Whether the demo's bytes go to GNU screen rather than to a terminal: STY, or a TERM of "screen"
// outside tmux (tmux, which also names itself "screen" in older set-ups, is the one that reads them
// when both are there, nested).
bool InsideGnuScreen(const MultiplexerEnvironment& environment);

// Whether the terminal fills the cells it erases with the current background colour, as xterm,
// tmux and most terminals do, so that a run of blanks may be erased instead of written. GNU screen
// erases to its default background unless told otherwise.
bool ErasesFillWithBackground(const MultiplexerEnvironment& environment);
