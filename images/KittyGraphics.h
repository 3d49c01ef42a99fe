// The bytes of kitty's graphics protocol that the pixel view sends: a sixteen-colour picture sent
// whole and placed over a rectangle of cells, later edits of some of its pixel rows in place, and
// the deletion of everything placed. Pure: pictures in, escape sequences out. A part of at least
// 384 pixels travels as a palette PNG of our own (images/PalettePng.h), a smaller one as 24-bit
// RGB in the VGA's colours through our own deflate, which costs no PNG chunks; either way
// base64-encoded, in sequences of at most 4096 payload bytes, the most that the protocol lets one
// sequence carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "images/IndexedImage.h"

// The most base64 bytes that one escape sequence carries.
constexpr size_t KittyChunkBytes = 4096;

// Transmits `image` whole as image `imageId` (not 0) and places it at the cursor, scaled to
// `columns` x `rows` cells, the cursor left where it was (C=1), no replies asked for (q=2). An
// image with the same id replaces the one before. A picture without pixels, or with fewer
// indices than its size needs, adds nothing.
void AppendKittyImage(std::string& out, uint32_t imageId, const IndexedImage& image,
                      int16_t columns, int16_t rows);

// Replaces the pixel rows [firstRow, firstRow + rowCount) of image `imageId`'s root frame with
// those rows of `image` (the size it was transmitted at), shown at once, no replies asked for:
// one edit per band of rows whose data fits into one sequence. Rows outside the picture are left
// out; no row left adds nothing.
void AppendKittyRows(std::string& out, uint32_t imageId, const IndexedImage& image,
                     int16_t firstRow, int16_t rowCount);

// The same for the rectangle of `width` x `height` pixels from column x, row y: only its pixels
// change. The part outside the picture is left out.
void AppendKittyRectangle(std::string& out, uint32_t imageId, const IndexedImage& image, int16_t x,
                          int16_t y, int16_t width, int16_t height);

// Deletes every image placed on the screen and frees its data, so nothing of it stays shown.
std::string_view KittyDeleteAll();
