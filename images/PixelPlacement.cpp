// The pixel view's size: the 4:3 shape first, then the cells it covers.
#include "images/PixelPlacement.h"

#include <algorithm>
#include <cmath>

#include "raster/VgaRaster.h"

namespace {

// The VGA's 640 x 400 pixels filled a 4:3 screen: each pixel was 1.2 times as high as wide.
constexpr double ShapeWidthPerHeight = 4.0 / 3.0;
constexpr double ShapeTolerance = 0.02;

bool CellKnown(CellPixels cell) { return cell.width > 0 && cell.height > 0; }

int CellsCovering(int pixels, int cellPixels) { return (pixels + cellPixels - 1) / cellPixels; }

// The limit a terminal gave, held to the largest picture drawn at all: a terminal may claim any
// size, and the picture's pixels are kept in memory.
PixelSize Capped(PixelSize limit) {
  return PixelSize{std::min(limit.width, LargestPicture.width),
                   std::min(limit.height, LargestPicture.height)};
}

bool LargeEnough(const PixelPlacement& placement) {
  return placement.width >= LeastPixelWidth && placement.height >= LeastPixelHeight;
}

// Centres the covered cells in the free ones, in whole cells (kitty's picture fills its cells).
PixelPlacement CentredInCells(PixelPlacement placement, CellGrid size) {
  placement.columnOffset = static_cast<int16_t>(std::max(0, size.columns - placement.columns) / 2);
  placement.rowOffset = static_cast<int16_t>(std::max(0, size.rows - placement.rows) / 2);
  placement.fits = LargeEnough(placement);
  return placement;
}

}  // namespace

// The largest 4:3 picture within the window's width, the rows above the last and the limit;
// centred to the pixel, it may cover a cell more than its size needs, and where that takes the
// covered cells past the limit the picture is made a pixel narrower until they fit.
PixelPlacement PlaceSixelPicture(CellGrid size, CellPixels cell, PixelSize given) {
  const PixelSize limit = Capped(given);
  if (!CellKnown(cell) || size.rows < 2 || size.columns < 1) {
    return PixelPlacement{};
  }
  const int windowWidth = size.columns * cell.width;
  const int windowHeight = size.rows * cell.height;
  const int roomHeight = (size.rows - 1) * cell.height;
  const int widest = std::min({windowWidth, int{limit.width}, int{INT16_MAX}});
  const int highest = std::min({roomHeight, int{limit.height}, int{INT16_MAX}});
  int width = std::min<int>(widest, static_cast<int>(std::floor(highest * ShapeWidthPerHeight)));
  for (; width > 0; --width) {
    const int height =
        std::min<int>(highest, static_cast<int>(std::nearbyint(width / ShapeWidthPerHeight)));
    const int leftPixel = (windowWidth - width) / 2;
    const int topPixel = std::min((windowHeight - height) / 2, roomHeight - height);
    PixelPlacement placement;
    placement.width = static_cast<int16_t>(width);
    placement.height = static_cast<int16_t>(height);
    placement.columnOffset = static_cast<int16_t>(leftPixel / cell.width);
    placement.rowOffset = static_cast<int16_t>(topPixel / cell.height);
    placement.left = static_cast<int16_t>(leftPixel % cell.width);
    placement.top = static_cast<int16_t>(topPixel % cell.height);
    placement.columns = static_cast<int16_t>(CellsCovering(placement.left + width, cell.width));
    placement.rows = static_cast<int16_t>(CellsCovering(placement.top + height, cell.height));
    if (placement.columns * cell.width <= limit.width &&
        placement.rows * cell.height <= limit.height) {
      placement.fits = LargeEnough(placement);
      return placement;
    }
  }
  return PixelPlacement{};
}

PixelPlacement PlaceKittyPicture(CellGrid size, CellPixels cell, PixelSize given) {
  const PixelSize limit = Capped(given);
  if (!CellKnown(cell)) {
    return PixelPlacement{};
  }
  const int widest = std::min<int>(size.columns, limit.width / cell.width);
  for (int columns = widest; columns > 0; --columns) {
    const double width = static_cast<double>(columns) * cell.width;
    const double rows = std::nearbyint(width / ShapeWidthPerHeight / cell.height);
    if (rows < 1 || rows > size.rows) {
      continue;
    }
    const double shape = width / (rows * cell.height);
    if (std::abs(shape / ShapeWidthPerHeight - 1.0) > ShapeTolerance ||
        rows * cell.height > limit.height) {
      continue;
    }
    PixelPlacement placement;
    placement.columns = static_cast<int16_t>(columns);
    placement.rows = static_cast<int16_t>(rows);
    placement.width = static_cast<int16_t>(width);
    placement.height = static_cast<int16_t>(rows * cell.height);
    return CentredInCells(placement, size);
  }
  return PixelPlacement{};
}

bool PixelPictureLegible(const PixelPlacement& placement) {
  return placement.fits && placement.width >= VgaWidth && placement.height >= VgaHeight;
}

std::vector<int16_t> ScaleMap(int16_t length, int16_t sourceLength) {
  std::vector<int16_t> map(static_cast<size_t>(std::max<int16_t>(length, 0)));
  for (int16_t k = 0; k < length; ++k) {
    const double centre = (k + 0.5) * sourceLength / length;
    map[static_cast<size_t>(k)] =
        static_cast<int16_t>(std::min<double>(std::floor(centre), sourceLength - 1));
  }
  return map;
}
