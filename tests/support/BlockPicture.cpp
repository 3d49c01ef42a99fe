// The block screen of a picture file, rasterized.
#include "tests/support/BlockPicture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "pc/TextScreen.h"
#include "raster/VgaRaster.h"
#include "tests/support/ScreenText.h"

std::vector<uint8_t> BlockPicturePixels(const std::string& name) {
  std::ifstream file(PicturesDirectory() + "/" + name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() != static_cast<size_t>(MaxScreenCells)) return {};
  TextScreen screen;
  screen.rows = BlockRows;
  for (size_t cell = 0; cell < bytes.size(); ++cell) {
    screen.cells[cell] = ScreenCell{FullBlockCharacter, static_cast<uint8_t>(bytes[cell])};
  }
  // The full block is the only glyph that the block screen shows: all ink.
  std::vector<uint8_t> glyphRows(256 * 8, 0);
  std::fill_n(glyphRows.begin() + FullBlockCharacter * 8, 8, uint8_t{0xFF});
  std::vector<uint8_t> pixels(VgaPixels);
  if (!RasterizeScreen(screen, GlyphTable{8, glyphRows}, true, pixels)) return {};
  return pixels;
}
