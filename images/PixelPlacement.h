// Where the pixel view's picture stands on a terminal that shows images, and how large it is: the
// VGA's 640 x 400 pixels as a 4:3 monitor showed them, as large as the terminal holds and shows,
// centred. Pure: the terminal's size in cells, its cell's size in pixels and the largest image it
// shows in, the placement out.
#pragma once

#include <cstdint>
#include <vector>

#include "images/ImageSupport.h"

// The smallest picture the pixel view draws when it is asked for by name: below half the VGA's
// width the 8-pixel glyphs lose more than every other column.
constexpr int16_t LeastPixelWidth = 320;
constexpr int16_t LeastPixelHeight = 240;

// A terminal's window in character cells.
struct CellGrid {
  int16_t columns = 0;
  int16_t rows = 0;
};

struct PixelPlacement {
  bool fits = false;         // at least LeastPixelWidth x LeastPixelHeight
  int16_t columnOffset = 0;  // terminal columns left of the cells the picture covers
  int16_t rowOffset = 0;     // terminal rows above them
  int16_t columns = 0;       // the terminal columns it covers, the first and last perhaps in part
  int16_t rows = 0;          // the terminal rows it covers, the first and last perhaps in part
  int16_t width = 0;         // its size in the terminal's pixels
  int16_t height = 0;
  int16_t left = 0;  // its first pixel column and line within the cells it covers
  int16_t top = 0;

  bool operator==(const PixelPlacement&) const = default;
};

// A sixel picture in its own pixels, centred in the window to the pixel. The last row is never
// covered: a terminal moves the cursor to the line below a sixel image, and below the last line
// that would scroll the picture up. The cells it covers, which its images fill whole, are within
// `limit`, the largest image the terminal shows, and never more than LargestPicture, whatever the
// terminal claimed.
PixelPlacement PlaceSixelPicture(CellGrid size, CellPixels cell, PixelSize limit);

// A kitty picture, which the terminal scales onto whole cells: the most cells whose shape is
// within 2 % of 4:3, and whose pixels are within `limit` and LargestPicture.
PixelPlacement PlaceKittyPicture(CellGrid size, CellPixels cell, PixelSize limit);

// Whether the picture is at least as legible as the character views: every VGA pixel gets a
// terminal pixel of its own each way, so no column or line of a glyph is dropped. Below that the
// view left to the choice shows characters.
bool PixelPictureLegible(const PixelPlacement& placement);

// Which of `sourceLength` pixels each of `length` pixels shows when the picture is stretched to
// that length: the one under its centre.
std::vector<int16_t> ScaleMap(int16_t length, int16_t sourceLength);
