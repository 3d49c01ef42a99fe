// The page's scale: whole VGA pixels across where they keep the picture large, the sharp pass
// onto a 4:3 shape elsewhere.
#include "web/PageScale.h"

#include <algorithm>
#include <cmath>

#include "raster/VgaRaster.h"

namespace {

// The height of the 4:3 picture that is 640 pixels wide.
constexpr int ShapeHeight = VgaWidth * 3 / 4;
// The largest room taken in, so that every size stays within int16_t.
constexpr int LargestRoom = 16000;

// The VGA's pixels repeated a whole number of times, at least once, within `length`.
int Repeated(int length, int vgaLength) { return vgaLength * std::max(1, length / vgaLength); }

}  // namespace

PageScale ChoosePageScale(int roomWidth, int roomHeight) {
  roomWidth = std::clamp(roomWidth, 0, LargestRoom);
  roomHeight = std::clamp(roomHeight, 0, LargestRoom);
  const int fillWidth = std::min(roomWidth, roomHeight * 4 / 3);
  if (fillWidth < 4) {
    return PageScale{};
  }
  const int factor = std::min(roomWidth / VgaWidth, roomHeight / ShapeHeight);
  int width = 0;
  int height = 0;
  if (factor >= 1 && 4 * VgaWidth * factor >= 3 * fillWidth) {
    width = VgaWidth * factor;
    height = ShapeHeight * factor;
  } else {
    width = fillWidth;
    height = static_cast<int>(std::nearbyint(fillWidth * 0.75));
  }
  return PageScale{static_cast<int16_t>(width), static_cast<int16_t>(height),
                   static_cast<int16_t>(Repeated(width, VgaWidth)),
                   static_cast<int16_t>(Repeated(height, VgaHeight))};
}
