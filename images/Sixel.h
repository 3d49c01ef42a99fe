// Sixel images of sixteen-colour pictures: the bytes that a terminal with sixel graphics turns
// into pixels at its cursor, made from an IndexedImage in one pass over each six-row band.
#pragma once

#include <cstdint>
#include <string>

#include "images/IndexedImage.h"

// Appends to `out` one sixel image (a DCS string, ESC P ... ESC \) of the pixel rows
// [firstRow, firstRow + rowCount) of `image`, drawn at the terminal's cursor. Pixels are never
// left out: every pixel of those rows is painted in its palette colour, and bits beyond the last
// row of the last six-row band are left transparent, so the rows below keep what they showed.
// A range that reaches past the image is cut to it; one that holds no pixel appends nothing.
void AppendSixel(std::string& out, const IndexedImage& image, int16_t firstRow, int16_t rowCount);
