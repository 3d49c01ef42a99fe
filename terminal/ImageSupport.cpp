// The image decisions.
#include "terminal/ImageSupport.h"

#include <algorithm>

namespace {

// A window's pixels over its cells. The figure may hold the window's inner border too (xterm
// gives 484 pixels for 80 columns of 6), so the quotient is rounded down: a picture sized by it
// never runs past the cells it is meant for.
int16_t PixelsPerCell(uint16_t pixels, uint16_t cells) {
  if (pixels == 0 || cells == 0) {
    return 0;
  }
  return static_cast<int16_t>(std::min<int>(pixels / cells, INT16_MAX));
}

bool Known(CellPixels cell) { return cell.width > 0 && cell.height > 0; }

bool PlausibleSide(int16_t side) { return side >= SmallestCellSide && side <= LargestCellSide; }

bool Plausible(CellPixels cell) { return PlausibleSide(cell.width) && PlausibleSide(cell.height); }

// The Linux console shows the text of a control string it does not know (an APC) on the screen,
// and answers none of the image questions: its TERM is "linux" or one of its variants.
bool OnLinuxConsole(const MultiplexerEnvironment& environment) {
  return environment.term == "linux" || environment.term.starts_with("linux-");
}

bool InsideTmux(const MultiplexerEnvironment& environment) {
  return !environment.tmux.empty() || environment.term.starts_with("tmux");
}

}  // namespace

CellPixels CellPixelsFromWindow(uint16_t columns, uint16_t rows, uint16_t xpixel, uint16_t ypixel) {
  return CellPixels{PixelsPerCell(xpixel, columns), PixelsPerCell(ypixel, rows)};
}

// The window's figures come first: they are what the terminal set for the size it has now, and
// they are read again after a resize, where the reply stays as it came at start. Each source is
// taken whole or not at all, since a width from one and a height from the other need not belong
// to the same font. Kitty wins over sixel where a terminal offers both (kitty's protocol keeps
// an image by an id, so one picture can be put again without sending its pixels).
ImageSupport DecideImageSupport(const ImageReplies& replies, CellPixels fromWindow) {
  const CellPixels cell = Known(fromWindow) ? fromWindow : replies.reportedCell;
  if (!Plausible(cell)) {
    return ImageSupport{};
  }
  ImageProtocol protocol = ImageProtocol::None;
  if (replies.kittyAnswered) {
    protocol = ImageProtocol::Kitty;
  } else if (replies.sixelListed) {
    protocol = ImageProtocol::Sixel;
  }
  return ImageSupport{protocol, cell};
}

CellPixels CellAfterResize(CellPixels atStart, CellPixels fromWindow) {
  return Known(fromWindow) && Plausible(fromWindow) ? fromWindow : atStart;
}

// A view chosen by name other than pixel shows no image, so nothing is asked for it. GNU screen
// takes an APC for its status line and draws no sixels through; the Linux console prints an APC.
bool ImageQueryWanted(ViewChoice view, const MultiplexerEnvironment& environment) {
  if (view != ViewChoice::Auto && view != ViewChoice::Pixel) {
    return false;
  }
  return !InsideGnuScreen(environment) && !OnLinuxConsole(environment);
}

// tmux sets its pane's title from an APC, so the query would rename the pane; kitty's protocol
// does not pass through it in any case.
bool KittyQueryWanted(ViewChoice view, const MultiplexerEnvironment& environment) {
  return ImageQueryWanted(view, environment) && !InsideTmux(environment);
}
