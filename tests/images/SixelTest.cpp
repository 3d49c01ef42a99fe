// The sixel encoder's bytes for tiny pictures, written out by hand: the introducer, the raster
// attributes, each colour's register defined where it is first used, each band's lines, the
// repeats and what is left out, a part of the columns, the cut after a band when the budget is
// spent; and the regions that hold no pixel, which append nothing.
#include "images/Sixel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

struct ByteCase {
  const char* name;
  int16_t width;
  int16_t height;
  std::vector<uint8_t> pixels;
  ImageRegion region;
  std::string expected;  // after the prefix that `out` held before
  int16_t rowsWritten;
  size_t budgetBytes = std::numeric_limits<size_t>::max();
  int16_t rowStep = 1;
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
       {0, 0, 3, 7},
       "\x1bP0;1;0q\"1;1;3;7#1;2;0;0;67#1^|$#7;2;67;67;67#7?A~$#8;2;33;33;33#8_-#8@@$"
       "#15;2;100;100;100#15??@\x1b\\",
       7},
      // Five columns repeat, eight empty ones too. Colour 12's line would be the longest, so it
      // paints the whole band first in one repeat and the others paint over it.
      {"9 x 1, runs",
       9,
       1,
       {6, 6, 6, 6, 6, 12, 12, 12, 0},
       {0, 0, 9, 1},
       "\x1bP0;1;0q\"1;1;9;1#12;2;100;33;33#12!9@$#0;2;0;0;0#0!8?@$#6;2;67;33;0#6!5@\x1b\\",
       1},
      {"rows 2 and 3 of four, the range cut at the last row",
       1,
       4,
       {4, 4, 4, 9},
       {0, 2, 1, 10},
       "\x1bP0;1;0q\"1;1;1;2#4;2;67;0;0#4@$#9;2;33;33;100#9A\x1b\\",
       2},
      {"a range above the image, cut at its top",
       1,
       2,
       {3, 11},
       {0, -1, 1, 2},
       "\x1bP0;1;0q\"1;1;1;1#3;2;0;67;67#3@\x1b\\",
       1},
      {"fewer pixels than the size says: only the rows held",
       2,
       3,
       {5, 5, 13, 13},
       {0, 0, 2, 3},
       "\x1bP0;1;0q\"1;1;2;2#5;2;67;0;67#5@@$#13;2;100;33;100#13AA\x1b\\",
       2},
      {"columns 1 and 2 of four, the rest left out",
       4,
       1,
       {1, 2, 2, 3},
       {1, 0, 2, 1},
       "\x1bP0;1;0q\"1;1;2;1#2;2;0;67;0#2@@\x1b\\",
       1},
      {"a region past the right edge, cut to it",
       2,
       1,
       {5, 9},
       {1, 0, 7, 1},
       "\x1bP0;1;0q\"1;1;1;1#9;2;33;33;100#9@\x1b\\",
       1},
      // Spent after the first band: the image ends there and says 6 rows in the two digits of 13.
      {"the budget spent after a band",
       1,
       13,
       std::vector<uint8_t>(13, 4),
       {0, 0, 1, 13},
       "\x1bP0;1;0q\"1;1;1;06#4;2;67;0;0#4~\x1b\\",
       6,
       1},
      // With rows of 8: the cut waits for the 8th row, the second band cut short to two rows.
      {"the budget spent, the cut at a whole row",
       1,
       13,
       std::vector<uint8_t>(13, 4),
       {0, 0, 1, 13},
       "\x1bP0;1;0q\"1;1;1;08#4;2;67;0;0#4~-#4B\x1b\\",
       8,
       1,
       8},
      {"no rows", 2, 2, {1, 1, 1, 1}, {0, 1, 2, 0}, "", 0},
      {"a negative count", 2, 2, {1, 1, 1, 1}, {0, 1, 2, -3}, "", 0},
      {"below the image", 2, 2, {1, 1, 1, 1}, {0, 2, 2, 5}, "", 0},
      {"right of the image", 2, 2, {1, 1, 1, 1}, {2, 0, 3, 2}, "", 0},
      {"no columns", 0, 2, {}, {0, 0, 0, 2}, "", 0},
  };
  for (const ByteCase& c : cases) {
    std::string out = "before";
    const int16_t rows = AppendSixel(out, IndexedImage{c.width, c.height, c.pixels}, c.region,
                                     c.budgetBytes, c.rowStep);
    EXPECT_EQ(out, "before" + c.expected) << c.name;
    EXPECT_EQ(rows, c.rowsWritten) << c.name;
  }
}

}  // namespace
