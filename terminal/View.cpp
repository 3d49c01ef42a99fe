// The views: the size rule, the layouts and the texts that say a terminal is too small.
#include "terminal/View.h"

#include <algorithm>

namespace {

constexpr int16_t HalfBlockRows = BlockRows / 2;

std::string MinimumText() {
  return std::to_string(MinimumTerminal.columns) + " x " + std::to_string(MinimumTerminal.rows);
}

std::string SizeText(TerminalSize size) {
  return std::to_string(size.columns) + " x " + std::to_string(size.rows);
}

}  // namespace

bool TerminalFitsBlockMode(TerminalSize size) {
  return size.columns >= MinimumTerminal.columns && size.rows >= MinimumTerminal.rows;
}

Layout LayoutFor(int16_t screenRows, TerminalSize size) {
  Layout layout;
  if (!TerminalFitsBlockMode(size)) {
    layout.view = View::Notice;
    return layout;
  }
  if (screenRows != BlockRows) {
    layout.view = View::Full;
    layout.rowsShown = std::min<int>(screenRows, size.rows);
    return layout;
  }
  layout.columnOffset = (size.columns - ScreenColumns) / 2;
  if (size.rows >= BlockRows) {
    layout.view = View::Full;
    layout.rowsShown = BlockRows;
    layout.rowOffset = (size.rows - BlockRows) / 2;
    return layout;
  }
  layout.view = View::HalfBlock;
  layout.rowsShown = std::min<int>(HalfBlockRows, size.rows);
  layout.rowOffset = (size.rows - layout.rowsShown) / 2;
  return layout;
}

std::string TooSmallNotice(TerminalSize size) {
  return "quiet-rain needs a terminal of at least " + MinimumText() + "; this one is " +
         SizeText(size);
}

std::string TooSmallReport(TerminalSize size) {
  return "quiet-rain: the picture needs a terminal of at least " + MinimumText() +
         "; this one is " + SizeText(size);
}
