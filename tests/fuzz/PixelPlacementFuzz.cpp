// Fuzzes where the pixel view's picture goes, for any window, cell and limit a terminal may claim
// (each a 16-bit number, negative ones too): a picture that fits is at least the least the view
// draws, 4:3 within 2 %, inside the window (a sixel picture above its last row), its cells within
// the limit and never past LargestPicture, the picture within its cells; a sixel picture centred
// to the pixel, or as low as the last row lets it; a kitty one centred in whole cells. The
// decisions about the terminal's images keep their ranges, and every scale map only names pixels
// of its source, in order.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "images/ImageSupport.h"
#include "images/PixelPlacement.h"
#include "raster/VgaRaster.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

void CheckPlacement(const PixelPlacement& p, CellGrid size, CellPixels cell, PixelSize limit,
                    bool sixel) {
  if (!p.fits) {
    return;
  }
  Check(p.width >= LeastPixelWidth && p.height >= LeastPixelHeight);
  const double shape = static_cast<double>(p.width) / p.height / (4.0 / 3.0);
  Check(shape >= 0.98 && shape <= 1.02);
  Check(p.columnOffset >= 0 && p.rowOffset >= 0 && p.columns > 0 && p.rows > 0);
  Check(p.columnOffset + p.columns <= size.columns);
  Check(p.rowOffset + p.rows <= (sixel ? size.rows - 1 : size.rows));
  const int coverWidth = p.columns * cell.width;
  const int coverHeight = p.rows * cell.height;
  Check(coverWidth <= std::min(limit.width, LargestPicture.width));
  Check(coverHeight <= std::min(limit.height, LargestPicture.height));
  Check(p.left >= 0 && p.top >= 0 && p.left + p.width <= coverWidth &&
        p.top + p.height <= coverHeight);
  if (sixel) {
    // The cells it covers are the fewest that hold it.
    Check(p.left < cell.width && p.top < cell.height);
    Check(coverWidth - (p.left + p.width) < cell.width);
    Check(coverHeight - (p.top + p.height) < cell.height);
    const int left = p.columnOffset * cell.width + p.left;
    const int top = p.rowOffset * cell.height + p.top;
    Check(std::abs(2 * left + p.width - size.columns * cell.width) <= 1);
    Check(std::abs(2 * top + p.height - size.rows * cell.height) <= 1 ||
          top + p.height == (size.rows - 1) * cell.height);
  } else {
    Check(p.left == 0 && p.top == 0 && p.width == coverWidth && p.height == coverHeight);
    Check(std::abs(2 * p.columnOffset + p.columns - size.columns) <= 1);
    Check(std::abs(2 * p.rowOffset + p.rows - size.rows) <= 1);
  }
}

void CheckScaleMap(int16_t length, int16_t sourceLength) {
  const std::vector<int16_t> map = ScaleMap(length, sourceLength);
  Check(map.size() == static_cast<size_t>(std::max<int16_t>(length, 0)));
  for (size_t k = 0; k < map.size(); ++k) {
    Check(map[k] >= 0 && map[k] < sourceLength);
    Check(k == 0 || map[k] >= map[k - 1]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int16_t figures[10] = {};
  std::memcpy(figures, data, std::min(size, sizeof figures));
  const CellGrid grid{figures[0], figures[1]};
  const CellPixels cell{figures[2], figures[3]};
  const PixelSize limit{figures[4], figures[5]};

  const PixelPlacement sixel = PlaceSixelPicture(grid, cell, limit);
  CheckPlacement(sixel, grid, cell, limit, true);
  const PixelPlacement kitty = PlaceKittyPicture(grid, cell, limit);
  CheckPlacement(kitty, grid, cell, limit, false);

  // What the terminal told, as the pixel view decides from it.
  ImageReplies replies;
  replies.sixelListed = (figures[8] & 1) != 0;
  replies.kittyAnswered = (figures[8] & 2) != 0;
  replies.reportedCell = cell;
  replies.sixelLimit = limit;
  const CellPixels fromWindow =
      CellPixelsFromWindow(static_cast<uint16_t>(figures[0]), static_cast<uint16_t>(figures[1]),
                           static_cast<uint16_t>(figures[6]), static_cast<uint16_t>(figures[7]));
  const ImageSupport support = DecideImageSupport(replies, fromWindow);
  Check(support.limit.width > 0 && support.limit.width <= LargestPicture.width);
  Check(support.limit.height > 0 && support.limit.height <= LargestPicture.height);
  if (support.protocol != ImageProtocol::None) {
    Check(support.cell.width >= SmallestCellSide && support.cell.width <= LargestCellSide);
    Check(support.cell.height >= SmallestCellSide && support.cell.height <= LargestCellSide);
    const PixelPlacement decided = support.protocol == ImageProtocol::Kitty
                                       ? PlaceKittyPicture(grid, support.cell, support.limit)
                                       : PlaceSixelPicture(grid, support.cell, support.limit);
    CheckPlacement(decided, grid, support.cell, support.limit,
                   support.protocol == ImageProtocol::Sixel);
  }

  CheckScaleMap(figures[9], VgaWidth);
  CheckScaleMap(static_cast<int16_t>(figures[9] & 0x1FFF),
                static_cast<int16_t>(1 + (figures[8] & 0x3FF)));
  return 0;
}
