// The views: the choice by size, the layouts and the texts that say a terminal is too small.
#include "terminal/View.h"

#include <algorithm>

namespace {

constexpr int16_t HalfBlockRows = BlockRows / 2;

// The smallest terminal that shows each view of the 50-row mode in full (the half-block view also
// plays, cut, down to MinimumTerminal).
constexpr TerminalSize WideTerminal{2 * ScreenColumns, BlockRows};
constexpr TerminalSize FullTerminal{ScreenColumns, BlockRows};

bool Fits(TerminalSize size, TerminalSize needed) {
  return size.columns >= needed.columns && size.rows >= needed.rows;
}

// The views from the largest down: a choice starts where it points and gives way downwards.
View LargestView(ViewChoice choice) {
  switch (choice) {
    case ViewChoice::Full: return View::Full;
    case ViewChoice::HalfBlock: return View::HalfBlock;
    case ViewChoice::Auto:
    case ViewChoice::Pixel:
    case ViewChoice::Wide: break;
  }
  return View::Wide;
}

bool ViewFits(View view, TerminalSize size) {
  switch (view) {
    case View::Wide: return Fits(size, WideTerminal);
    case View::Full: return Fits(size, FullTerminal);
    case View::HalfBlock: return Fits(size, MinimumTerminal);
    case View::Pixel:
    case View::Notice: break;
  }
  return true;
}

View NextSmaller(View view) {
  switch (view) {
    case View::Wide: return View::Full;
    case View::Full: return View::HalfBlock;
    case View::HalfBlock:
    case View::Pixel:
    case View::Notice: break;
  }
  return View::Notice;
}

std::string SizeText(TerminalSize size) {
  return std::to_string(size.columns) + " x " + std::to_string(size.rows);
}

}  // namespace

std::optional<ViewChoice> ParseViewChoice(std::string_view text) {
  if (text == "auto") return ViewChoice::Auto;
  if (text == "wide") return ViewChoice::Wide;
  if (text == "full") return ViewChoice::Full;
  if (text == "half") return ViewChoice::HalfBlock;
  if (text == "pixel") return ViewChoice::Pixel;
  return std::nullopt;
}

bool TerminalFitsBlockMode(TerminalSize size) { return Fits(size, MinimumTerminal); }

View BlockViewFor(TerminalSize size, ViewChoice choice) {
  View view = LargestView(choice);
  while (!ViewFits(view, size)) {
    view = NextSmaller(view);
  }
  return view;
}

Layout LayoutFor(int16_t screenRows, TerminalSize size, ViewChoice choice) {
  Layout layout;
  if (!TerminalFitsBlockMode(size)) {
    return layout;
  }
  if (screenRows != BlockRows) {
    layout.view = View::Full;
    layout.rowsShown = std::min<int>(screenRows, size.rows);
    layout.columnsShown = ScreenColumns;
    return layout;
  }
  layout.view = BlockViewFor(size, choice);
  layout.columnsShown = ScreenColumns * ColumnsPerCell(layout.view);
  const int viewRows = layout.view == View::HalfBlock ? HalfBlockRows : BlockRows;
  layout.rowsShown = std::min<int>(viewRows, size.rows);
  // A terminal too short for the half blocks loses the rows it lacks at both ends, the odd one at
  // the bottom: at 24 rows the last picture row pair, at 23 one pair at each end.
  layout.firstRowShown = (viewRows - layout.rowsShown) / 2;
  layout.rowOffset = (size.rows - layout.rowsShown) / 2;
  layout.columnOffset = (size.columns - layout.columnsShown) / 2;
  return layout;
}

std::vector<std::string> TooSmallNotice(TerminalSize size) {
  return WrapText("quiet-rain needs a terminal of at least " + SizeText(MinimumTerminal) +
                      "; this one is " + SizeText(size),
                  size.columns);
}

std::string TooSmallReport(TerminalSize size) {
  return "quiet-rain: the picture needs a terminal of at least " + SizeText(MinimumTerminal) +
         "; this one is " + SizeText(size);
}

std::vector<std::string> WrapText(std::string_view text, int width) {
  const auto lineWidth = static_cast<size_t>(std::max(width, 1));
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > lineWidth) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    while (line.size() + word.size() > lineWidth) {
      const size_t room = lineWidth - line.size();
      line.append(word.substr(0, room));
      word.remove_prefix(room);
      lines.push_back(std::move(line));
      line.clear();
    }
    line.append(word);
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}
