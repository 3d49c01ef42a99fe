// A real picture through the sixel encoder: the guy's first frame on the block screen, drawn as
// the VGA's pixels with its own glyphs, comes back from libsixel with every cell in its colour.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "images/Sixel.h"
#include "raster/VgaGlyphs.h"
#include "raster/VgaRaster.h"
#include "tests/support/ScreenText.h"
#include "tests/support/SixelOracle.h"

namespace {

// Each byte of the file becomes the attribute of a full-block cell, so a cell's whole area should
// come back in that attribute's foreground. The expected colours are taken from the cells, not
// from the rasterized pixels, so a fault in the rasterizing shows as well as one in the encoding.
TEST(SixelPicture, TheGuyComesBackWithEveryCellInItsColour) {
  std::ifstream file(PicturesDirectory() + "/gubbe1.raw", std::ios::binary);
  const std::string picture((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as an empty string and stops here. The loop below indexes
  // the cells by the file's size, so a wrong size must end the test first.
  ASSERT_EQ(picture.size(), size_t{MaxScreenCells});
  TextScreen screen;
  screen.rows = BlockRows;
  for (size_t cell = 0; cell < picture.size(); ++cell) {
    screen.cells[cell] = ScreenCell{FullBlockCharacter, static_cast<uint8_t>(picture[cell])};
  }
  std::vector<uint8_t> pixels(VgaPixels);
  ASSERT_TRUE(RasterizeScreen(screen, VgaGlyphs(CellHeightOf(screen)), true, pixels));

  std::string bytes;
  AppendSixel(bytes, IndexedImage{VgaWidth, VgaHeight, pixels}, {0, 0, VgaWidth, VgaHeight});
  const DecodedSixel decoded = DecodeSixel(bytes);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.width, VgaWidth);
  ASSERT_EQ(decoded.height, VgaHeight);

  const int cellHeight = VgaHeight / BlockRows;
  int wrongCells = 0;
  // Rows and columns count from 1 and pixels from 0: the cell at row 2, column 3 starts at x = 2 *
  // GlyphWidth, y = cellHeight.
  for (int16_t row = 1; row <= BlockRows; ++row) {
    for (int16_t column = 1; column <= ScreenColumns; ++column) {
      const int expected = ForegroundOf(CellAt(screen, row, column).attribute);
      bool right = true;
      for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < GlyphWidth; ++x) {
          // One differing pixel, an unpainted one included, makes the cell wrong; after it the &&
          // skips the remaining lookups.
          right = right && VgaColorAt(decoded, (column - 1) * GlyphWidth + x,
                                      (row - 1) * cellHeight + y) == expected;
        }
      }
      // The increment runs only for a wrong cell, so all are counted but just the first is
      // described.
      if (!right && wrongCells++ == 0) {
        ADD_FAILURE() << "cell at row " << row << ", column " << column << " is not colour "
                      << expected;
      }
    }
  }
  EXPECT_EQ(wrongCells, 0);
}

}  // namespace
