// Which view a terminal of a given size gets, and where the picture stands in it: the one home of
// the rule that the 50-row mode needs at least 80 x 24 terminal cells. Pure: sizes in, layout out.
#pragma once

#include <cstdint>
#include <string>

#include "pc/Vga.h"

struct TerminalSize {
  int16_t columns = 80;
  int16_t rows = 24;

  bool operator==(const TerminalSize&) const = default;
};

// The smallest terminal that can show the 50-row mode: with half blocks, two cell rows fit in one
// terminal row, and 24 rows hold all but the last two cell rows.
constexpr TerminalSize MinimumTerminal{ScreenColumns, 24};

enum class View {
  Full,       // one terminal cell per emulated cell
  HalfBlock,  // the 50-row mode with two emulated cells per terminal cell, one above the other
  Notice,     // too small: a one-line notice instead of the picture
};

struct Layout {
  View view = View::Notice;
  int rowOffset = 0;     // terminal rows above the picture
  int columnOffset = 0;  // terminal columns left of the picture
  int rowsShown = 0;     // terminal rows of the picture that are painted
};

// Whether the 50-row mode can be shown on a terminal of this size.
bool TerminalFitsBlockMode(TerminalSize size);

// The view and placement of a mode with `screenRows` rows on a terminal of `size`: the 25-row
// mode at the top left, the 50-row mode centred, in full from 80 x 50 up and in half blocks below.
Layout LayoutFor(int16_t screenRows, TerminalSize size);

// The line the renderer shows in place of the picture on a terminal too small for any view.
std::string TooSmallNotice(TerminalSize size);

// The line said on the standard error stream when the demo stops because the terminal is too
// small for the block screen.
std::string TooSmallReport(TerminalSize size);
