// Which view each terminal size gets and where the picture stands in it, as a table of sizes.
#include <gtest/gtest.h>

#include "terminal/View.h"

namespace {

TEST(View, EachTerminalSizeGetsItsViewAndPlace) {
  struct Row {
    int16_t screenRows;
    TerminalSize size;
    View view;
    int rowOffset;
    int columnOffset;
    int rowsShown;
  };
  const Row rows[] = {
      // The 25-row mode stands at the top left, cut at the terminal's last row.
      {NormalRows, {80, 25}, View::Full, 0, 0, 25},
      {NormalRows, {80, 24}, View::Full, 0, 0, 24},
      {NormalRows, {132, 60}, View::Full, 0, 0, 25},
      // The 50-row mode in full from 80 x 50, centred both ways.
      {BlockRows, {80, 50}, View::Full, 0, 0, 50},
      {BlockRows, {81, 51}, View::Full, 0, 0, 50},
      {BlockRows, {100, 60}, View::Full, 5, 10, 50},
      // Below 50 rows, two cells per terminal cell: 25 rows of half blocks, fewer at 80 x 24.
      {BlockRows, {80, 49}, View::HalfBlock, 12, 0, 25},
      {BlockRows, {80, 25}, View::HalfBlock, 0, 0, 25},
      {BlockRows, {80, 24}, View::HalfBlock, 0, 0, 24},
      {BlockRows, {120, 30}, View::HalfBlock, 2, 20, 25},
      // Too small for any view, in either mode.
      {BlockRows, {79, 50}, View::Notice, 0, 0, 0},
      {BlockRows, {80, 23}, View::Notice, 0, 0, 0},
      {NormalRows, {200, 23}, View::Notice, 0, 0, 0},
  };
  for (const Row& row : rows) {
    const Layout layout = LayoutFor(row.screenRows, row.size);
    const std::string where = std::to_string(row.screenRows) + "-row mode on " +
                              std::to_string(row.size.columns) + " x " +
                              std::to_string(row.size.rows);
    EXPECT_EQ(layout.view, row.view) << where;
    EXPECT_EQ(layout.rowOffset, row.rowOffset) << where;
    EXPECT_EQ(layout.columnOffset, row.columnOffset) << where;
    EXPECT_EQ(layout.rowsShown, row.rowsShown) << where;
  }
}

TEST(View, TheTooSmallTextsNameTheMinimumAndTheSize) {
  EXPECT_EQ(TooSmallNotice({60, 20}),
            "quiet-rain needs a terminal of at least 80 x 24; this one is 60 x 20");
  EXPECT_EQ(TooSmallReport({79, 40}),
            "quiet-rain: the picture needs a terminal of at least 80 x 24; this one is 79 x 40");
}

}  // namespace
