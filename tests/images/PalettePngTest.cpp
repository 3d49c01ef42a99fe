// Our PNG writer against libpng: every file must be read by libpng without a warning and give
// every pixel of its rectangle in the VGA's colours, its chunks in order with zlib's CRC-32, its
// palette no longer and its pixels no wider than the colours used need, and its size within the
// bound that the kitty sequences cut their bands by.
#include "images/PalettePng.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pc/Vga.h"
#include "raster/VgaRaster.h"
#include "tests/support/BlockPicture.h"
#include "tests/support/PngFile.h"

namespace {

// `count` pixels drawn at random from `colours`.
std::vector<uint8_t> RandomPixels(size_t count, const std::vector<uint8_t>& colours,
                                  uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> pixels(count);
  for (uint8_t& pixel : pixels) pixel = colours[generator() % colours.size()];
  return pixels;
}

std::vector<uint8_t> ExpectedRgb(const IndexedImage& image, int16_t x, int16_t y, int16_t width,
                                 int16_t height) {
  std::vector<uint8_t> rgb;
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      const Rgb& colour =
          VgaPalette[image.indices[static_cast<size_t>(row * image.width + column)]];
      rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
    }
  }
  return rgb;
}

struct Case {
  std::string name;
  std::vector<uint8_t> pixels;
  int16_t pictureWidth;
  int16_t x, y, width, height;
  size_t colours;  // the palette's entries
  uint8_t bits;    // per pixel
};

std::vector<Case> Cases() {
  std::vector<uint8_t> everyColour(16 * 3);
  for (size_t pixel = 0; pixel < everyColour.size(); ++pixel) {
    everyColour[pixel] = static_cast<uint8_t>(pixel % 16);
  }
  const std::vector<uint8_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  return {
      {"one pixel of white", {15}, 1, 0, 0, 1, 1, 1, 1},
      {"the 16 colours, 3 rows of 16", everyColour, 16, 0, 0, 16, 3, 16, 4},
      // Rows that end inside a byte, at each depth.
      {"2 colours, 13 x 5", RandomPixels(13 * 5, {4, 14}, 1), 13, 0, 0, 13, 5, 2, 1},
      {"3 colours, 7 x 4", RandomPixels(7 * 4, {0, 9, 15}, 2), 7, 0, 0, 7, 4, 3, 2},
      {"4 colours, 1 x 9", RandomPixels(9, {1, 3, 6, 12}, 3), 1, 0, 0, 1, 9, 4, 2},
      {"5 colours, 3 x 3", RandomPixels(9, {0, 2, 5, 8, 11}, 4), 3, 0, 0, 3, 3, 5, 4},
      {"16 colours, 641 x 7", RandomPixels(641 * 7, all, 5), 641, 0, 0, 641, 7, 16, 4},
      // The rectangle alone decides the palette: the colours outside it are not in it.
      {"a 5 x 3 rectangle of a 30 x 10 picture", RandomPixels(300, all, 6), 30, 11, 4, 5, 3, 0, 4},
      {"the guy's picture", BlockPicturePixels("gubbe1.raw"), VgaWidth, 0, 0, VgaWidth, VgaHeight,
       0, 4},
  };
}

size_t ColoursIn(const IndexedImage& image, const Case& c) {
  std::vector<bool> used(16, false);
  for (int row = c.y; row < c.y + c.height; ++row) {
    for (int column = c.x; column < c.x + c.width; ++column) {
      used[image.indices[static_cast<size_t>(row * image.width + column)]] = true;
    }
  }
  return static_cast<size_t>(std::count(used.begin(), used.end(), true));
}

TEST(PalettePng, LibpngReadsEveryPixelOfTheRectangle) {
  for (const Case& c : Cases()) {
    ASSERT_EQ(c.pixels.size() % static_cast<size_t>(c.pictureWidth), 0u) << c.name;
    const IndexedImage image{c.pictureWidth, static_cast<int16_t>(c.pixels.size() / c.pictureWidth),
                             c.pixels};
    const std::vector<uint8_t> bytes = PalettePng(image, c.x, c.y, c.width, c.height);
    const auto file = ReadPng(bytes);
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file->chunkTypes, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}))
        << c.name;
    EXPECT_EQ(file->width, static_cast<uint32_t>(c.width)) << c.name;
    EXPECT_EQ(file->height, static_cast<uint32_t>(c.height)) << c.name;
    EXPECT_EQ(file->colourType, 3) << c.name;
    // The cases whose colours are not given count them, as in a picture that has many.
    const size_t colours = c.colours != 0 ? c.colours : ColoursIn(image, c);
    EXPECT_EQ(file->paletteEntries, colours) << c.name;
    EXPECT_EQ(file->bitDepth, c.bits) << c.name;
    EXPECT_TRUE(file->rgb == ExpectedRgb(image, c.x, c.y, c.width, c.height)) << c.name;
    EXPECT_LE(bytes.size(), PalettePngBound(c.width, c.height)) << c.name;
  }
}

// Pixels that the deflate cannot shorten: random bytes, whose literals take 8 or 9 bits, and
// sizes at either side of a byte's end, within the bound for as many colours as they use (which
// packs 1, 2 or 4 bits a pixel) and, for fewer, that of all sixteen.
TEST(PalettePng, StaysWithinItsBound) {
  const std::vector<std::vector<uint8_t>> colourSets = {
      {0, 15},
      {0, 4, 7, 8},
      {1, 2, 3, 5, 6},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
  for (const std::vector<uint8_t>& colours : colourSets) {
    const auto count = static_cast<int16_t>(colours.size());
    for (const int16_t width : {1, 2, 3, 63, 64, 65, 640}) {
      for (const int16_t height : {1, 8, 33}) {
        const std::vector<uint8_t> pixels = RandomPixels(static_cast<size_t>(width) * height,
                                                         colours, static_cast<uint32_t>(width));
        const IndexedImage image{width, height, pixels};
        const std::vector<uint8_t> bytes = PalettePng(image, 0, 0, width, height);
        const int16_t used = PaletteColours(image, 0, 0, width, height);
        EXPECT_LE(used, count) << width << " x " << height;
        EXPECT_LE(bytes.size(), PalettePngBound(width, height, used))
            << count << " colours, " << width << " x " << height;
        EXPECT_LE(bytes.size(), PalettePngBound(width, height)) << width << " x " << height;
        EXPECT_TRUE(ReadPng(bytes)) << width << " x " << height;
      }
    }
  }
}

// Solid blocks repeat by the byte and by the row: the guy's picture takes less than a fortieth of
// its 128000 packed bytes (2668 bytes when this was written; without the matches a row back it
// takes 34107).
TEST(PalettePng, CompressesTheRepeatsOfBlockPictures) {
  const std::vector<uint8_t> pixels = BlockPicturePixels("gubbe1.raw");
  ASSERT_EQ(pixels.size(), static_cast<size_t>(VgaPixels));
  EXPECT_LT(PalettePng({VgaWidth, VgaHeight, pixels}, 0, 0, VgaWidth, VgaHeight).size(),
            VgaPixels / 2 / 40);
}

TEST(PalettePng, Crc32IsZlibs) {
  std::mt19937 generator(8);
  std::vector<uint8_t> bytes(10000);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator());
  const std::string check = "123456789";
  const std::vector<uint8_t> checkBytes(check.begin(), check.end());
  EXPECT_EQ(Crc32(checkBytes), 0xCBF43926u);
  EXPECT_EQ(Crc32({}), 0u);
  for (const size_t size : {size_t{1}, size_t{255}, bytes.size()}) {
    EXPECT_EQ(Crc32(std::span(bytes).first(size)), crc32(0, bytes.data(), static_cast<uInt>(size)))
        << size;
  }
}

}  // namespace
