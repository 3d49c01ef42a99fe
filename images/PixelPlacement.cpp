// The pixel view's size: the 4:3 shape first, then the cells it covers.
#include "images/PixelPlacement.h"

#include <algorithm>
#include <cmath>

namespace {

// The VGA's 640 x 400 pixels filled a 4:3 screen: each pixel was 1.2 times as high as wide.
constexpr double ShapeWidthPerHeight = 4.0 / 3.0;
constexpr double ShapeTolerance = 0.02;

bool CellKnown(CellPixels cell) { return cell.width > 0 && cell.height > 0; }

int16_t CellsCovering(int pixels, int cellPixels) {
  return static_cast<int16_t>((pixels + cellPixels - 1) / cellPixels);
}

// Centres the covered cells, fills in the fit, and returns the placement.
PixelPlacement Centred(PixelPlacement placement, int16_t columnsFree, int16_t rowsFree) {
  placement.columnOffset = static_cast<int16_t>(std::max(0, columnsFree - placement.columns) / 2);
  placement.rowOffset = static_cast<int16_t>(std::max(0, rowsFree - placement.rows) / 2);
  placement.fits = placement.width >= LeastPixelWidth && placement.height >= LeastPixelHeight;
  return placement;
}

}  // namespace

PixelPlacement PlaceSixelPicture(CellGrid size, CellPixels cell) {
  if (!CellKnown(cell) || size.rows < 2) {
    return PixelPlacement{};
  }
  const int16_t rowsFree = static_cast<int16_t>(size.rows - 1);
  const int roomWidth = std::min<int>(size.columns * cell.width, INT16_MAX);
  const int roomHeight = std::min<int>(rowsFree * cell.height, INT16_MAX);
  PixelPlacement placement;
  const double width = std::min<double>(roomWidth, std::floor(roomHeight * ShapeWidthPerHeight));
  placement.width = static_cast<int16_t>(width);
  placement.height = static_cast<int16_t>(
      std::min<double>(roomHeight, std::nearbyint(width / ShapeWidthPerHeight)));
  placement.columns = CellsCovering(placement.width, cell.width);
  placement.rows = CellsCovering(placement.height, cell.height);
  return Centred(placement, size.columns, rowsFree);
}

PixelPlacement PlaceKittyPicture(CellGrid size, CellPixels cell) {
  if (!CellKnown(cell)) {
    return PixelPlacement{};
  }
  for (int columns = size.columns; columns > 0; --columns) {
    const double width = static_cast<double>(columns) * cell.width;
    const double rows = std::nearbyint(width / ShapeWidthPerHeight / cell.height);
    if (rows < 1 || rows > size.rows) {
      continue;
    }
    const double shape = width / (rows * cell.height);
    if (std::abs(shape / ShapeWidthPerHeight - 1.0) > ShapeTolerance || width > INT16_MAX ||
        rows * cell.height > INT16_MAX) {
      continue;
    }
    PixelPlacement placement;
    placement.columns = static_cast<int16_t>(columns);
    placement.rows = static_cast<int16_t>(rows);
    placement.width = static_cast<int16_t>(width);
    placement.height = static_cast<int16_t>(rows * cell.height);
    return Centred(placement, size.columns, size.rows);
  }
  return PixelPlacement{};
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
