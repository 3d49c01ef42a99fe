// Where the pixel view's picture stands and how large it is, for the cell sizes of real terminals,
// as a table; every placement that fits keeps the 4:3 shape and stays inside the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "images/PixelPlacement.h"

namespace {

struct PlacementCase {
  const char* name;
  ImageProtocol protocol;
  CellGrid size;
  CellPixels cell;
  PixelSize limit;
  PixelPlacement expected;
  bool legible;
};

PixelPlacement Place(ImageProtocol protocol, CellGrid size, CellPixels cell, PixelSize limit) {
  return protocol == ImageProtocol::Kitty ? PlaceKittyPicture(size, cell, limit)
                                          : PlaceSixelPicture(size, cell, limit);
}

TEST(PixelPlacement, EachTerminalGetsTheLargestCentredFourByThreePictureItShows) {
  constexpr ImageProtocol Sixel = ImageProtocol::Sixel;
  constexpr ImageProtocol Kitty = ImageProtocol::Kitty;
  constexpr PixelSize Xterm = DefaultSixelLimit;
  // {fits, columnOffset, rowOffset, columns, rows, width, height, left, top}
  const PlacementCase cases[] = {
      // xterm's 6 x 13 cells at 80 x 50: the width decides, 480 x 360, centred in the window
      // to the pixel. It fits, but drops every fourth column of a glyph: not legible.
      {"xterm80x50", Sixel, {80, 50}, {6, 13}, Xterm, {true, 0, 11, 80, 28, 480, 360, 0, 2}, false},
      // At 80 x 24 the 23 rows above the last decide: 299 lines give 398 pixels, and those 298.5
      // lines, rounded to the even 298; centred it would reach into the last row, so it ends
      // above it.
      {"xterm80x24", Sixel, {80, 24}, {6, 13}, Xterm, {true, 6, 0, 68, 23, 398, 298, 5, 1}, false},
      // 10 x 20 cells: 80 x 24 gives 460 lines; 613 pixels wide, centred.
      {"big80x24", Sixel, {80, 24}, {10, 20}, Xterm, {true, 9, 0, 62, 23, 613, 460, 3, 0}, false},
      // 8 x 16 cells at 100 x 31: exactly 640 x 480 over 80 x 30 cells.
      {"vga100x31", Sixel, {100, 31}, {8, 16}, Xterm, {true, 10, 0, 80, 30, 640, 480, 0, 0}, true},
      // xterm at 200 x 60 would take 1022 x 767 pixels: its default limit holds the cells to
      // 1000 pixels, so the picture is 996 wide, which starts on a cell's edge.
      {"xterm200x60",
       Sixel,
       {200, 60},
       {6, 13},
       Xterm,
       {true, 17, 1, 166, 58, 996, 747, 0, 3},
       true},
      {"xterm200x60, limit raised",
       Sixel,
       {200, 60},
       {6, 13},
       {2000, 2000},
       {true, 14, 0, 172, 59, 1022, 766, 5, 1},
       true},
      // A limit below the VGA's width: the picture is drawn only where asked for by name.
      {"limit 600",
       Sixel,
       {80, 50},
       {8, 16},
       {600, 600},
       {true, 2, 11, 75, 28, 593, 445, 7, 1},
       false},
      {"limit below a cell", Sixel, {80, 50}, {6, 13}, {4, 4}, {}, false},
      // No cell size, or too few pixels: no pixel view.
      {"noCell", Sixel, {80, 50}, {0, 0}, Xterm, {}, false},
      {"tooFewPixels",
       Sixel,
       {80, 24},
       {4, 8},
       Xterm,
       {false, 9, 0, 62, 23, 245, 184, 1, 0},
       false},
      // kitty scales onto whole cells: 80 x 30 cells of 9 x 18 are exactly 4:3.
      {"kitty80x50", Kitty, {80, 50}, {9, 18}, Xterm, {true, 0, 10, 80, 30, 720, 540, 0, 0}, true},
      // At 80 x 24 the rows decide: 65 columns by 24 rows, 585 x 432, 1.6 % wider than 4:3, and
      // fewer pixels than the VGA's.
      {"kitty80x24", Kitty, {80, 24}, {9, 18}, Xterm, {true, 7, 0, 65, 24, 585, 432, 0, 0}, false},
      {"kittyNoCell", Kitty, {80, 50}, {9, 0}, Xterm, {}, false},
  };
  for (const PlacementCase& row : cases) {
    const PixelPlacement placement = Place(row.protocol, row.size, row.cell, row.limit);
    EXPECT_EQ(placement, row.expected)
        << row.name << ": got " << placement.columnOffset << "," << placement.rowOffset << " "
        << placement.columns << "x" << placement.rows << " " << placement.width << "x"
        << placement.height << " at " << placement.left << "," << placement.top << " fits "
        << placement.fits;
    EXPECT_EQ(PixelPictureLegible(placement), row.legible) << row.name;
  }
}

TEST(PixelPlacement, EveryFitKeepsTheShapeStaysInsideAndIsCentred) {
  for (int16_t columns : {80, 97, 132, 200}) {
    for (int16_t rows : {24, 37, 50, 61}) {
      for (CellPixels cell : {CellPixels{6, 13}, CellPixels{7, 15}, CellPixels{9, 18},
                              CellPixels{8, 16}, CellPixels{11, 23}}) {
        for (ImageProtocol protocol : {ImageProtocol::Sixel, ImageProtocol::Kitty}) {
          // The limits that DecideImageSupport gives each protocol.
          const PixelSize limit =
              protocol == ImageProtocol::Kitty ? LargestPicture : DefaultSixelLimit;
          const PixelPlacement p = Place(protocol, {columns, rows}, cell, limit);
          const std::string where = std::to_string(columns) + "x" + std::to_string(rows) +
                                    " cell " + std::to_string(cell.width) + "x" +
                                    std::to_string(cell.height);
          ASSERT_TRUE(p.fits) << where;
          EXPECT_NEAR(static_cast<double>(p.width) / p.height / (4.0 / 3.0), 1.0, 0.02) << where;
          EXPECT_LE(p.columnOffset + p.columns, columns) << where;
          EXPECT_GE(p.columns * cell.width, p.left + p.width) << where;
          EXPECT_GE(p.rows * cell.height, p.top + p.height) << where;
          if (protocol == ImageProtocol::Kitty) {
            EXPECT_LE(p.rowOffset + p.rows, rows) << where;
            EXPECT_LE(std::abs(2 * p.columnOffset + p.columns - columns), 1) << where;
            continue;
          }
          // A sixel picture leaves the last row free, is within xterm's limit, and is centred to
          // the pixel, or as low as the last row lets it go.
          EXPECT_LE(p.rowOffset + p.rows, rows - 1) << where;
          EXPECT_LE(p.columns * cell.width, DefaultSixelLimit.width) << where;
          EXPECT_LE(p.rows * cell.height, DefaultSixelLimit.height) << where;
          const int left = p.columnOffset * cell.width + p.left;
          const int top = p.rowOffset * cell.height + p.top;
          EXPECT_LE(std::abs(2 * left + p.width - columns * cell.width), 1) << where;
          EXPECT_TRUE(std::abs(2 * top + p.height - rows * cell.height) <= 1 ||
                      top + p.height == (rows - 1) * cell.height)
              << where;
        }
      }
    }
  }
}

// A terminal may claim any window, cell and limit: the picture stays within the limit it gave and
// never grows past LargestPicture, yet takes most of what it may.
TEST(PixelPlacement, NoClaimTakesThePicturePastTheCap) {
  constexpr ImageProtocol Sixel = ImageProtocol::Sixel;
  constexpr ImageProtocol Kitty = ImageProtocol::Kitty;
  constexpr CellGrid Huge{9999, 9999};
  constexpr PixelSize Boundless{INT16_MAX, INT16_MAX};
  const struct {
    const char* name;
    ImageProtocol protocol;
    CellGrid size;
    CellPixels cell;
    PixelSize limit;
    PixelSize most;  // the largest picture allowed
  } cases[] = {
      {"sixel, 9999 x 9999 cells of 64", Sixel, Huge, {64, 64}, Boundless, LargestPicture},
      {"sixel, its own smaller limit", Sixel, Huge, {64, 64}, {2000, 1000}, {2000, 1000}},
      {"sixel, small cells", Sixel, Huge, {4, 4}, Boundless, LargestPicture},
      {"sixel, cells as wide as high", Sixel, {32767, 32767}, {64, 64}, Boundless, LargestPicture},
      {"kitty, 9999 x 9999 cells of 64", Kitty, Huge, {64, 64}, LargestPicture, LargestPicture},
      {"kitty, 1000 x 1000 cells of 64", Kitty, {1000, 1000}, {64, 64}, Boundless, LargestPicture},
      {"kitty, odd cells", Kitty, Huge, {63, 37}, Boundless, LargestPicture},
      {"kitty, its own smaller limit", Kitty, Huge, {64, 64}, {2000, 2000}, {2000, 2000}},
  };
  for (const auto& c : cases) {
    const PixelPlacement p = Place(c.protocol, c.size, c.cell, c.limit);
    ASSERT_TRUE(p.fits) << c.name;
    // Kitty's picture is its cells; a sixel picture's cells are sent whole, so they are within.
    EXPECT_LE(p.columns * c.cell.width, c.most.width) << c.name;
    EXPECT_LE(p.rows * c.cell.height, c.most.height) << c.name;
    EXPECT_LE(p.left + p.width, p.columns * c.cell.width) << c.name;
    EXPECT_LE(p.top + p.height, p.rows * c.cell.height) << c.name;
    const int widest = std::min(c.most.width * 1, c.most.height * 4 / 3);
    EXPECT_GE(p.width, widest * 9 / 10) << c.name << ": " << p.width;
    EXPECT_NEAR(static_cast<double>(p.width) / p.height / (4.0 / 3.0), 1.0, 0.02) << c.name;
    EXPECT_LE(p.columnOffset + p.columns, c.size.columns) << c.name;
    EXPECT_LE(p.rowOffset + p.rows, c.size.rows) << c.name;
  }
  // 64 x 48 cells of 64 pixels are exactly the cap, and exactly 4:3, centred in the window.
  EXPECT_EQ(PlaceKittyPicture(Huge, {64, 64}, Boundless),
            (PixelPlacement{true, 4967, 4975, 64, 48, 4096, 3072, 0, 0}));
  EXPECT_FALSE(PlaceSixelPicture(Huge, {64, 64}, {0, 0}).fits);
  EXPECT_FALSE(PlaceKittyPicture(Huge, {64, 64}, {-1, -1}).fits);
}

TEST(PixelPlacement, TheScaleMapTakesThePixelUnderEachCentre) {
  EXPECT_EQ(ScaleMap(4, 4), (std::vector<int16_t>{0, 1, 2, 3}));
  EXPECT_EQ(ScaleMap(6, 4), (std::vector<int16_t>{0, 1, 1, 2, 3, 3}));
  EXPECT_EQ(ScaleMap(3, 6), (std::vector<int16_t>{1, 3, 5}));
  const std::vector<int16_t> lines = ScaleMap(480, 400);
  EXPECT_EQ(lines.front(), 0);
  EXPECT_EQ(lines.back(), 399);
}

}  // namespace
