// The sixel encoder's bytes for tiny pictures, written out by hand: the introducer, the raster
// attributes, the registers of the colours used, each band's lines, the repeats and what is left
// out; and the ranges that hold no pixel, which append nothing.
#include "images/Sixel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct ByteCase {
  const char* name;
  int16_t width;
  int16_t height;
  std::vector<uint8_t> pixels;
  int16_t firstRow;
  int16_t rowCount;
  std::string expected;  // after the prefix that `out` held before
};

TEST(Sixel, WritesTheBytesOfTinyPictures) {
  const ByteCase cases[] = {
      // Two bands: colour 1 only in the first, 15 only in the second, 8 in the lowest row of the
      // first and in the second; the last column of 1 and of 8 is left out, a leading empty one
      // is written as '?'.
      {"3 x 7, two bands",
       3,
       7,
       {1, 1, 7,  //
        1, 7, 7,  //
        1, 1, 7,  //
        1, 1, 7,  //
        1, 1, 7,  //
        8, 1, 7,  //
        8, 8, 15},
       0,
       7,
       "\x1bP0;1;0q\"1;1;3;7#1;2;0;0;67#7;2;67;67;67#8;2;33;33;33#15;2;100;100;100"
       "#1^|$#7?A~$#8_-#8@@$#15??@\x1b\\"},
      // Five columns repeat, eight empty ones too, three are written out.
      {"9 x 1, runs",
       9,
       1,
       {6, 6, 6, 6, 6, 12, 12, 12, 0},
       0,
       1,
       "\x1bP0;1;0q\"1;1;9;1#0;2;0;0;0#6;2;67;33;0#12;2;100;33;33#0!8?@$#6!5@$#12!5?@@@\x1b\\"},
      {"rows 2 and 3 of four, the range cut at the last row",
       1,
       4,
       {4, 4, 4, 9},
       2,
       10,
       "\x1bP0;1;0q\"1;1;1;2#4;2;67;0;0#9;2;33;33;100#4@$#9A\x1b\\"},
      {"a range above the image, cut at its top",
       1,
       2,
       {3, 11},
       -1,
       2,
       "\x1bP0;1;0q\"1;1;1;1#3;2;0;67;67#3@\x1b\\"},
      {"fewer pixels than the size says: only the rows held",
       2,
       3,
       {5, 5, 13, 13},
       0,
       3,
       "\x1bP0;1;0q\"1;1;2;2#5;2;67;0;67#13;2;100;33;100#5@@$#13AA\x1b\\"},
      {"no rows", 2, 2, {1, 1, 1, 1}, 1, 0, ""},
      {"a negative count", 2, 2, {1, 1, 1, 1}, 1, -3, ""},
      {"below the image", 2, 2, {1, 1, 1, 1}, 2, 5, ""},
      {"no columns", 0, 2, {}, 0, 2, ""},
  };
  for (const ByteCase& c : cases) {
    std::string out = "before";
    AppendSixel(out, IndexedImage{c.width, c.height, c.pixels}, c.firstRow, c.rowCount);
    EXPECT_EQ(out, "before" + c.expected) << c.name;
  }
}

}  // namespace
