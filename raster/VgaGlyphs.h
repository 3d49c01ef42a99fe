// The VGA's own glyphs for the 256 characters of code page 437, 8 x 8 for the 50-row mode and
// 8 x 16 for the 25-row mode. The tables are written at build time from the console fonts that
// the capture tool draws with, by tools/GlyphTableGenerator, and compiled into the library
// quiet-rain-vga-glyphs, which exists only where those fonts are installed: a program that links
// it needs no font at run time.
#pragma once

#include <array>
#include <cstdint>

#include "raster/VgaRaster.h"

extern const std::array<uint8_t, 256 * 8> VgaGlyphRows8;
extern const std::array<uint8_t, 256 * 16> VgaGlyphRows16;

// The built-in glyphs of one height, 8 or 16 (anything else gets the 16-pixel ones).
inline GlyphTable VgaGlyphs(int16_t height) {
  if (height == 8) {
    return GlyphTable{8, VgaGlyphRows8};
  }
  return GlyphTable{16, VgaGlyphRows16};
}
