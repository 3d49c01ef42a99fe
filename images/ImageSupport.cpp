// The image decisions.
#include "images/ImageSupport.h"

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

// A terminal that knows the question gives its own limit; one that does not is held to xterm's
// default, which would show nothing at all of a larger image.
PixelSize ImageLimit(ImageProtocol protocol, PixelSize sixelLimit) {
  if (protocol != ImageProtocol::Sixel) {
    return LargestPicture;
  }
  const PixelSize given =
      sixelLimit.width > 0 && sixelLimit.height > 0 ? sixelLimit : DefaultSixelLimit;
  return PixelSize{std::min(given.width, LargestPicture.width),
                   std::min(given.height, LargestPicture.height)};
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
  return ImageSupport{protocol, cell, ImageLimit(protocol, replies.sixelLimit)};
}

CellPixels CellAfterResize(CellPixels atStart, CellPixels fromWindow) {
  return Known(fromWindow) && Plausible(fromWindow) ? fromWindow : atStart;
}
