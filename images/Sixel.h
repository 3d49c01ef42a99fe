// Sixel images of sixteen-colour pictures: the bytes that a terminal with sixel graphics turns
// into pixels at its cursor, made from an IndexedImage in one pass over each six-row band.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "images/IndexedImage.h"

// A rectangle of a picture's pixels: its top left corner and its size.
struct ImageRegion {
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;

  bool operator==(const ImageRegion&) const = default;
};

// Appends to `out` one sixel image (a DCS string, ESC P ... ESC \) of the pixels of `region` of
// `image`, drawn at the terminal's cursor. Pixels are never left out: every pixel of those rows is
// painted in its palette colour, each colour's register defined where it is first used, and bits
// beyond the last row of the last six-row band are left transparent, so the rows below keep what
// they showed. A region that reaches past the image is cut to it; one that holds no pixel appends
// nothing. Once the image has taken `budgetBytes`, it ends after the next whole `rowStep` rows
// from its top (a row of terminal cells, so that the image covers whole cells), the band before
// that cut short where it must, and its height is said as the rows it holds. Returns the number of
// pixel rows written.
int16_t AppendSixel(std::string& out, const IndexedImage& image, ImageRegion region,
                    size_t budgetBytes = std::numeric_limits<size_t>::max(), int16_t rowStep = 1);
