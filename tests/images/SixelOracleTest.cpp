// The sixel encoder against libsixel's decoder: random and made pictures, whole and in ranges of
// rows, come back pixel for pixel in their VGA colours, at the size the raster attributes say and
// with nothing painted below the last row.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "images/Sixel.h"
#include "tests/support/SixelOracle.h"

namespace {

std::vector<uint8_t> RandomPixels(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> color(0, 15);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint8_t& pixel : pixels) pixel = static_cast<uint8_t>(color(random));
  return pixels;
}

std::vector<uint8_t> MadePixels(int width, int height, const std::function<int(int, int)>& color) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint8_t>(color(x, y)));
  }
  return pixels;
}

// Encodes rows [firstRow, firstRow + rowCount) of the picture, decodes them, and checks that the
// image is exactly those rows: their size, and each pixel in its colour.
void ExpectRoundTrip(const std::string& name, int16_t width, int16_t height,
                     const std::vector<uint8_t>& pixels, int16_t firstRow, int16_t rowCount) {
  std::string bytes;
  AppendSixel(bytes, IndexedImage{width, height, pixels}, {0, firstRow, width, rowCount});
  const DecodedSixel decoded = DecodeSixel(bytes);
  ASSERT_TRUE(decoded.ok) << name << ": " << decoded.error;
  ASSERT_EQ(decoded.width, width) << name;
  ASSERT_EQ(decoded.height, rowCount) << name;
  int wrong = 0;
  for (int y = 0; y < rowCount; ++y) {
    for (int x = 0; x < width; ++x) {
      const int expected = pixels[static_cast<size_t>((firstRow + y) * width + x)];
      const int seen = VgaColorAt(decoded, x, y);
      if (seen != expected && wrong++ == 0) {
        ADD_FAILURE() << name << ": pixel " << x << "," << y << " is " << seen << ", not "
                      << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << name << ": pixels in the wrong colour";
}

// Widths 1, 7, 21 and 640 (eight columns at a time, a few, both), and every height from one row to
// two bands and a row, so that the last band holds each number of rows from one to six.
TEST(SixelOracle, RandomPicturesComeBackPixelForPixel) {
  for (const int16_t width : {int16_t{1}, int16_t{7}, int16_t{21}, int16_t{640}}) {
    for (int16_t height = 1; height <= 13; ++height) {
      const std::vector<uint8_t> pixels =
          RandomPixels(width, height, static_cast<uint32_t>(width * 100 + height));
      ExpectRoundTrip(std::to_string(width) + " x " + std::to_string(height), width, height, pixels,
                      0, height);
    }
  }
}

struct MadeCase {
  const char* name;
  int16_t width;
  int16_t height;
  std::function<int(int, int)> color;
};

TEST(SixelOracle, MadePicturesComeBackPixelForPixel) {
  const MadeCase cases[] = {
      {"one pixel", 1, 1, [](int, int) { return 14; }},
      {"all sixteen colours in every band", 16, 11, [](int x, int y) { return (x + y) % 16; }},
      // Runs of every length from 1 to 40 in turn, so that some end exactly at the right edge.
      {"runs of every length", 820, 6,
       [](int x, int) {
         int length = 1;
         int start = 0;
         while (start + length <= x) start += length++;
         return length % 16;
       }},
      {"one colour, whole lines of repeats", 640, 400, [](int, int) { return 9; }},
      {"a colour only in the lowest row of its bands", 5, 12,
       [](int x, int y) { return y % 6 == 5 && x == 2 ? 13 : 1; }},
      {"a colour only in the last column", 9, 8, [](int x, int) { return x == 8 ? 6 : 0; }},
      {"horizontal stripes, a colour per row", 33, 13, [](int, int y) { return y; }},
      {"rows of two colours in turn", 40, 13, [](int, int y) { return y % 2 == 0 ? 3 : 10; }},
  };
  for (const MadeCase& c : cases) {
    ExpectRoundTrip(c.name, c.width, c.height, MadePixels(c.width, c.height, c.color), 0, c.height);
  }
}

// A range of rows is exactly those rows: the bands start at its first row, and no pixel below its
// last is touched, even where the last band is partial.
TEST(SixelOracle, ARangeOfRowsComesBackAsExactlyThoseRows) {
  struct Range {
    int16_t firstRow, rowCount;
  };
  const std::vector<uint8_t> pixels = RandomPixels(7, 20, 7);
  for (const Range range : {Range{0, 20}, Range{0, 6}, Range{3, 7}, Range{5, 1}, Range{14, 6},
                            Range{19, 1}, Range{1, 17}}) {
    ExpectRoundTrip(
        "rows " + std::to_string(range.firstRow) + " +" + std::to_string(range.rowCount), 7, 20,
        pixels, range.firstRow, range.rowCount);
  }
}

// The oracle itself tells an unpainted pixel from a painted one, and a register that holds no VGA
// colour from one that does, so the checks above could fail.
TEST(SixelOracle, TellsUnpaintedPixelsAndForeignColoursApart) {
  const DecodedSixel decoded =
      DecodeSixel("\x1bP0;1;0q\"1;1;3;2#2;2;0;67;0#3;2;50;50;50#2@$#3?@\x1b\\");
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.width, 3);
  ASSERT_EQ(decoded.height, 2);
  EXPECT_EQ(VgaColorAt(decoded, 0, 0), 2);
  EXPECT_EQ(VgaColorAt(decoded, 1, 0), NotAVgaColor);
  EXPECT_EQ(VgaColorAt(decoded, 2, 0), UnsetPixel);
  EXPECT_EQ(VgaColorAt(decoded, 0, 1), UnsetPixel);
}

}  // namespace
