// A rectangle of a sixteen-colour picture as a PNG file of our own making, for the terminals that
// take PNG: colour type 3 (one palette index per pixel), a palette of only the VGA colours that
// the rectangle uses, one IDAT of our deflate, and the CRC-32 that every chunk ends with. Fewer
// colours pack tighter: 1 bit a pixel for two colours, 2 for up to four, 4 for more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "images/IndexedImage.h"

// The rectangle of `width` x `height` pixels (at least 1 x 1) from column x, row y of `image`,
// which must lie within the picture, as a whole PNG file: signature, IHDR, PLTE, IDAT and IEND.
// The palette holds the colours used in the VGA's order. Every row has filter type 0; the deflate
// looks back one byte (a run of one colour) and one row (a row like the one above it).
std::vector<uint8_t> PalettePng(const IndexedImage& image, int16_t x, int16_t y, int16_t width,
                                int16_t height);

// How many of the VGA colours the rectangle uses, which PalettePng's palette holds.
int16_t PaletteColours(const IndexedImage& image, int16_t x, int16_t y, int16_t width,
                       int16_t height);

// The most bytes that PalettePng makes of a rectangle of `width` x `height` pixels of at most
// `colours` colours, whatever its pixels are: fewer colours take fewer bits a pixel.
size_t PalettePngBound(int16_t width, int16_t height, int16_t colours = 16);

// The CRC-32 of PNG and zlib (ISO 3309, reflected, 0 for no bytes).
uint32_t Crc32(std::span<const uint8_t> bytes);
