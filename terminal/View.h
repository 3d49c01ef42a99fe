// Which view a terminal of a given size gets, and where the picture stands in it: the one home of
// the rules that choose between the views by size and of the smallest terminal that shows the
// 50-row mode. Pure: sizes and the user's choice in, layout out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/Vga.h"

struct TerminalSize {
  int16_t columns = 80;
  int16_t rows = 24;

  bool operator==(const TerminalSize&) const = default;
};

// The smallest terminal that can show the 50-row mode: with half blocks, two cell rows fit in one
// terminal row, and 23 rows (an 80 x 24 terminal under tmux's status line) hold 46 of the 50.
constexpr TerminalSize MinimumTerminal{ScreenColumns, 23};

enum class View {
  Wide,       // the 50-row mode with every emulated cell as two terminal columns on one row
  Full,       // one terminal cell per emulated cell
  HalfBlock,  // the 50-row mode with two emulated cells per terminal cell, one above the other
  Pixel,      // the 50-row mode as the VGA's pixels, in a terminal that shows images
  Notice,     // too small: a notice instead of the picture
};

// What the user asked for with --view; Auto takes the largest view that fits, and the pixel view
// where the terminal shows images. Pixel, where the terminal shows none, takes the largest
// character view that fits, as Auto does.
enum class ViewChoice { Auto, Wide, Full, HalfBlock, Pixel };

// The terminal columns that one emulated cell of the 50-row mode takes in a view.
constexpr int16_t ColumnsPerCell(View view) { return view == View::Wide ? 2 : 1; }

struct Layout {
  View view = View::Notice;
  int rowOffset = 0;      // terminal rows above the picture
  int columnOffset = 0;   // terminal columns left of the picture
  int rowsShown = 0;      // terminal rows of the picture that are painted
  int columnsShown = 0;   // terminal columns of the picture: 80, or 160 in the wide view
  int firstRowShown = 0;  // the first of the view's rows that is painted, from 0; the rows above
                          // it are cut when the terminal is too short for all of them
};

// "auto", "wide", "full", "half" or "pixel"; empty for anything else.
std::optional<ViewChoice> ParseViewChoice(std::string_view text);

// Whether the 50-row mode can be shown on a terminal of this size.
bool TerminalFitsBlockMode(TerminalSize size);

// The view of the 50-row mode: the chosen one, or the largest that fits (wide from 160 x 50,
// full from 80 x 50, half blocks from 80 x 23); a chosen view that does not fit gives way to the
// next smaller one that does.
View BlockViewFor(TerminalSize size, ViewChoice choice);

// The view and placement of a mode with `screenRows` rows on a terminal of `size`: the 25-row
// mode one column per cell at the top left, the 50-row mode in its view and centred.
Layout LayoutFor(int16_t screenRows, TerminalSize size, ViewChoice choice = ViewChoice::Auto);

// The notice the renderer shows in place of the picture on a terminal too small for any view,
// broken into lines at spaces so that no line is wider than the terminal.
std::vector<std::string> TooSmallNotice(TerminalSize size);

// The line said on the standard error stream when the demo stops because the terminal is too
// small for the block screen.
std::string TooSmallReport(TerminalSize size);

// `text` broken at spaces into lines of at most `width` characters; a word longer than a line is
// cut across lines.
std::vector<std::string> WrapText(std::string_view text, int width);
