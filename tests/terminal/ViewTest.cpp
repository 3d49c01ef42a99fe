// Which view each terminal size and choice gets and where the picture stands in it, as a table of
// sizes; and the too-small texts, written out.
#include <gtest/gtest.h>

#include "terminal/View.h"

namespace {

TEST(View, EachTerminalSizeAndChoiceGetsItsViewAndPlace) {
  struct Row {
    int16_t screenRows;
    TerminalSize size;
    ViewChoice choice;
    View view;
    int rowOffset;
    int columnOffset;
    int rowsShown;
    int columnsShown;
    int firstRowShown;
  };
  constexpr ViewChoice Auto = ViewChoice::Auto;
  const Row rows[] = {
      // The 25-row mode stands at the top left one column per cell, cut at the terminal's last
      // row, whatever the view of the 50-row mode.
      {NormalRows, {80, 25}, Auto, View::Full, 0, 0, 25, 80, 0},
      {NormalRows, {80, 23}, Auto, View::Full, 0, 0, 23, 80, 0},
      {NormalRows, {200, 60}, Auto, View::Full, 0, 0, 25, 80, 0},
      {NormalRows, {200, 60}, ViewChoice::HalfBlock, View::Full, 0, 0, 25, 80, 0},
      // Wide from 160 x 50, centred both ways.
      {BlockRows, {160, 50}, Auto, View::Wide, 0, 0, 50, 160, 0},
      {BlockRows, {161, 51}, Auto, View::Wide, 0, 0, 50, 160, 0},
      {BlockRows, {200, 60}, Auto, View::Wide, 5, 20, 50, 160, 0},
      // Full from 80 x 50 up to 159 columns, and wherever a wide terminal is under 50 rows high
      // the half blocks.
      {BlockRows, {80, 50}, Auto, View::Full, 0, 0, 50, 80, 0},
      {BlockRows, {159, 70}, Auto, View::Full, 10, 39, 50, 80, 0},
      {BlockRows, {160, 49}, Auto, View::HalfBlock, 12, 40, 25, 80, 0},
      // Half blocks from 80 x 23 up to 49 rows: 25 rows of them, one pair of picture rows cut at
      // the bottom at 24 rows, and one pair at each end at 23.
      {BlockRows, {80, 49}, Auto, View::HalfBlock, 12, 0, 25, 80, 0},
      {BlockRows, {80, 25}, Auto, View::HalfBlock, 0, 0, 25, 80, 0},
      {BlockRows, {80, 24}, Auto, View::HalfBlock, 0, 0, 24, 80, 0},
      {BlockRows, {80, 23}, Auto, View::HalfBlock, 0, 0, 23, 80, 1},
      {BlockRows, {121, 30}, Auto, View::HalfBlock, 2, 20, 25, 80, 0},
      // A chosen view where it fits, else the next smaller one that does.
      {BlockRows, {200, 60}, ViewChoice::Wide, View::Wide, 5, 20, 50, 160, 0},
      {BlockRows, {200, 60}, ViewChoice::Full, View::Full, 5, 60, 50, 80, 0},
      {BlockRows, {200, 60}, ViewChoice::HalfBlock, View::HalfBlock, 17, 60, 25, 80, 0},
      {BlockRows, {100, 50}, ViewChoice::Wide, View::Full, 0, 10, 50, 80, 0},
      {BlockRows, {200, 30}, ViewChoice::Wide, View::HalfBlock, 2, 60, 25, 80, 0},
      {BlockRows, {80, 24}, ViewChoice::Full, View::HalfBlock, 0, 0, 24, 80, 0},
      // Too small for any view, in either mode.
      {BlockRows, {79, 50}, Auto, View::Notice, 0, 0, 0, 0, 0},
      {BlockRows, {80, 22}, Auto, View::Notice, 0, 0, 0, 0, 0},
      {BlockRows, {300, 22}, ViewChoice::Wide, View::Notice, 0, 0, 0, 0, 0},
      {NormalRows, {200, 22}, Auto, View::Notice, 0, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    const Layout layout = LayoutFor(row.screenRows, row.size, row.choice);
    const std::string where = std::to_string(row.screenRows) + "-row mode on " +
                              std::to_string(row.size.columns) + " x " +
                              std::to_string(row.size.rows) + ", choice " +
                              std::to_string(static_cast<int>(row.choice));
    EXPECT_EQ(layout.view, row.view) << where;
    EXPECT_EQ(layout.rowOffset, row.rowOffset) << where;
    EXPECT_EQ(layout.columnOffset, row.columnOffset) << where;
    EXPECT_EQ(layout.rowsShown, row.rowsShown) << where;
    EXPECT_EQ(layout.columnsShown, row.columnsShown) << where;
    EXPECT_EQ(layout.firstRowShown, row.firstRowShown) << where;
    EXPECT_EQ(TerminalFitsBlockMode(row.size), row.view != View::Notice) << where;
  }
}

TEST(View, TheViewNamesOfTheCommandLine) {
  EXPECT_EQ(ParseViewChoice("auto"), ViewChoice::Auto);
  EXPECT_EQ(ParseViewChoice("wide"), ViewChoice::Wide);
  EXPECT_EQ(ParseViewChoice("full"), ViewChoice::Full);
  EXPECT_EQ(ParseViewChoice("half"), ViewChoice::HalfBlock);
  EXPECT_EQ(ParseViewChoice("pixel"), ViewChoice::Pixel);
  EXPECT_EQ(ParseViewChoice("Half"), std::nullopt);
  EXPECT_EQ(ParseViewChoice(""), std::nullopt);
}

// The notice fits the terminal's width, broken at spaces; the report is one line.
TEST(View, TheTooSmallTextsNameTheMinimumAndTheSize) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(TooSmallNotice({79, 40}),
            Lines{"quiet-rain needs a terminal of at least 80 x 23; this one is 79 x 40"});
  EXPECT_EQ(TooSmallNotice({60, 20}),
            (Lines{"quiet-rain needs a terminal of at least 80 x 23; this one is", "60 x 20"}));
  EXPECT_EQ(TooSmallNotice({20, 10}), (Lines{"quiet-rain needs a", "terminal of at least",
                                             "80 x 23; this one is", "20 x 10"}));
  EXPECT_EQ(TooSmallReport({79, 40}),
            "quiet-rain: the picture needs a terminal of at least 80 x 23; this one is 79 x 40");
}

TEST(View, WrappingBreaksAtSpacesAndCutsOnlyWordsLongerThanALine) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(WrapText("", 10), Lines{});
  EXPECT_EQ(WrapText("one two three", 13), Lines{"one two three"});
  EXPECT_EQ(WrapText("one two three", 12), (Lines{"one two", "three"}));
  EXPECT_EQ(WrapText("one two three", 7), (Lines{"one two", "three"}));
  EXPECT_EQ(WrapText("ab quiet-rain cd", 4), (Lines{"ab", "quie", "t-ra", "in", "cd"}));
  EXPECT_EQ(WrapText("abc", 0), (Lines{"a", "b", "c"}));
}

}  // namespace
