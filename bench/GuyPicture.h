// The picture the image benchmarks measure with: the guy's first frame as the pixel view draws it,
// 640 x 400 palette indices. Shared by the benchmarks as a header, since they are programs of
// their own.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/TextScreen.h"
#include "raster/VgaRaster.h"

// Empty when the built pictures are not there.
inline std::vector<uint8_t> GuyPixels() {
  std::ifstream file(QUIET_RAIN_BUILD_DIR "/pictures/gubbe1.raw", std::ios::binary);
  const std::string picture((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  if (picture.size() != size_t{MaxScreenCells}) return {};
  TextScreen screen;
  screen.rows = BlockRows;
  for (size_t cell = 0; cell < picture.size(); ++cell) {
    screen.cells[cell] = ScreenCell{FullBlockCharacter, static_cast<uint8_t>(picture[cell])};
  }
  // Every cell is a full block, the only glyph the block screen shows: all ink.
  const std::vector<uint8_t> fullGlyphs(256 * 8, 0xFF);
  std::vector<uint8_t> pixels(VgaPixels);
  RasterizeScreen(screen, GlyphTable{8, fullGlyphs}, true, pixels);
  return pixels;
}
