// Where the pixel view's picture stands and how large it is, for the cell sizes of real terminals,
// as a table; every placement that fits keeps the 4:3 shape and stays inside the terminal.
#include <gtest/gtest.h>

#include <cmath>

#include "images/PixelPlacement.h"

namespace {

struct PlacementCase {
  const char* name;
  ImageProtocol protocol;
  CellGrid size;
  CellPixels cell;
  PixelPlacement expected;
};

PixelPlacement Place(const PlacementCase& row) {
  return row.protocol == ImageProtocol::Kitty ? PlaceKittyPicture(row.size, row.cell)
                                              : PlaceSixelPicture(row.size, row.cell);
}

TEST(PixelPlacement, EachTerminalGetsTheLargestCentredFourByThreePicture) {
  constexpr ImageProtocol Sixel = ImageProtocol::Sixel;
  constexpr ImageProtocol Kitty = ImageProtocol::Kitty;
  // {fits, columnOffset, rowOffset, columns, rows, width, height}
  const PlacementCase cases[] = {
      // xterm's 6 x 13 cells at 80 x 50: the width decides, 480 x 360, centred in the 49 rows
      // above the last.
      {"xterm80x50", Sixel, {80, 50}, {6, 13}, {true, 0, 10, 80, 28, 480, 360}},
      // At 80 x 24 the 23 rows above the last decide: 299 lines give 398 pixels, and those 298.5
      // lines, rounded to the even 298.
      {"xterm80x24", Sixel, {80, 24}, {6, 13}, {true, 6, 0, 67, 23, 398, 298}},
      // 10 x 20 cells: 80 x 24 gives 460 lines; 613 pixels wide over 62 columns, centred.
      {"big80x24", Sixel, {80, 24}, {10, 20}, {true, 9, 0, 62, 23, 613, 460}},
      // 8 x 16 cells at 100 x 31: exactly 640 x 480 over 80 x 30 cells.
      {"vga100x31", Sixel, {100, 31}, {8, 16}, {true, 10, 0, 80, 30, 640, 480}},
      // No cell size, too few pixels, or too few cells: no pixel view.
      {"noCell", Sixel, {80, 50}, {0, 0}, {}},
      {"tooFewPixels", Sixel, {80, 24}, {4, 8}, {false, 9, 0, 62, 23, 245, 184}},
      // kitty scales onto whole cells: 80 x 30 cells of 9 x 18 are exactly 4:3.
      {"kitty80x50", Kitty, {80, 50}, {9, 18}, {true, 0, 10, 80, 30, 720, 540}},
      // At 80 x 24 the rows decide: 65 columns by 24 rows, 585 x 432, 1.6 % wider than 4:3.
      {"kitty80x24", Kitty, {80, 24}, {9, 18}, {true, 7, 0, 65, 24, 585, 432}},
      {"kittyNoCell", Kitty, {80, 50}, {9, 0}, {}},
  };
  for (const PlacementCase& row : cases) {
    const PixelPlacement placement = Place(row);
    EXPECT_EQ(placement, row.expected)
        << row.name << ": got " << placement.columnOffset << "," << placement.rowOffset << " "
        << placement.columns << "x" << placement.rows << " " << placement.width << "x"
        << placement.height << " fits " << placement.fits;
  }
}

TEST(PixelPlacement, EveryFitKeepsTheShapeAndStaysInside) {
  for (int16_t columns : {80, 97, 132, 200}) {
    for (int16_t rows : {24, 37, 50, 61}) {
      for (CellPixels cell : {CellPixels{6, 13}, CellPixels{7, 15}, CellPixels{9, 18},
                              CellPixels{8, 16}, CellPixels{11, 23}}) {
        for (ImageProtocol protocol : {ImageProtocol::Sixel, ImageProtocol::Kitty}) {
          const PlacementCase row{"", protocol, {columns, rows}, cell, {}};
          const PixelPlacement p = Place(row);
          const std::string where = std::to_string(columns) + "x" + std::to_string(rows) +
                                    " cell " + std::to_string(cell.width) + "x" +
                                    std::to_string(cell.height);
          ASSERT_TRUE(p.fits) << where;
          EXPECT_NEAR(static_cast<double>(p.width) / p.height / (4.0 / 3.0), 1.0, 0.02) << where;
          EXPECT_LE(p.columnOffset + p.columns, columns) << where;
          EXPECT_GE(p.columns * cell.width, p.width) << where;
          EXPECT_GE(p.rows * cell.height, p.height) << where;
          // A sixel picture leaves the last row free; a kitty one may take it.
          const int lastRowFree = protocol == ImageProtocol::Sixel ? 1 : 0;
          EXPECT_LE(p.rowOffset + p.rows, rows - lastRowFree) << where;
          // Centred to the cell.
          EXPECT_LE(std::abs(2 * p.columnOffset + p.columns - columns), 1) << where;
        }
      }
    }
  }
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
