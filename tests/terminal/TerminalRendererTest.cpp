// The renderer's bytes where they are the contract: the first paint, one changed cell, a run, two
// runs on a row, a full-screen change, the screens and the cursor, the half-block mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "terminal/TerminalRenderer.h"
#include "tools/VtermScreen.h"

namespace {

const std::string SyncBegin = "\x1b[?2026h";
const std::string SyncEnd = "\x1b[?2026l";

// The renderer under test; each test starts it afresh for its terminal.
std::optional<TerminalRenderer> renderer;

std::string Refresh(const TextScreen& screen) { return std::string(renderer->Refresh(screen)); }

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A blank 25-row screen, already painted on a fresh 16-colour terminal of `size`.
TextScreen PaintedNormalScreen(TerminalSize size = {80, 25}, ColorMode mode = ColorMode::Ansi16) {
  renderer.emplace(mode, size);
  TextScreen screen;
  for (int i = 0; i < MaxScreenCells; ++i) {
    screen.cells[static_cast<size_t>(i)] = ScreenCell{32, 7};
  }
  Refresh(screen);
  return screen;
}

void Put(TextScreen& screen, int row, int column, const std::string& text, uint8_t attribute) {
  for (size_t k = 0; k < text.size(); ++k) {
    screen.cells[static_cast<size_t>((row - 1) * 80 + column - 1) + k] =
        ScreenCell{static_cast<uint8_t>(text[k]), attribute};
  }
}

TextScreen BlockScreen(uint8_t attribute) {
  TextScreen screen;
  screen.rows = BlockRows;
  for (auto& cell : screen.cells) {
    cell = ScreenCell{FullBlockCharacter, attribute};
  }
  return screen;
}

}  // namespace

// The first refresh takes the alternate screen and clears it in the black of the colour mode, so
// that the blank screen needs nothing more.
TEST(TerminalRenderer, FirstRefreshClearsTheAlternateScreenBlackInOneSynchronizedPiece) {
  const struct {
    ColorMode mode;
    std::string black;
  } table[] = {{ColorMode::Ansi16, "\x1b[0;40m"},
               {ColorMode::Indexed256, "\x1b[0;48;5;16m"},
               {ColorMode::TrueColor, "\x1b[0;48;2;0;0;0m"}};
  for (const auto& c : table) {
    renderer.emplace(c.mode, TerminalSize{80, 25});
    TextScreen screen;
    EXPECT_EQ(Refresh(screen),
              SyncBegin + "\x1b[?1049h" + c.black + "\x1b[H\x1b[2J\x1b[?25h" + SyncEnd);
    EXPECT_TRUE(renderer->OnAlternateScreen());
    EXPECT_EQ(Refresh(screen), "") << "nothing changed";
  }
}

TEST(TerminalRenderer, OneCellChange) {
  TextScreen screen = PaintedNormalScreen();
  Put(screen, 3, 10, "A", 0x1E);  // yellow on blue
  // From the top left nine columns on and two line feeds down: shorter than "\x1b[3;10H".
  EXPECT_EQ(Refresh(screen), SyncBegin + "\x1b[9C\n\n\x1b[93;44mA\x1b[H" + SyncEnd);
  EXPECT_EQ(Refresh(screen), "");

  screen = PaintedNormalScreen({80, 25}, ColorMode::TrueColor);
  Put(screen, 3, 10, "A", 0x1E);
  EXPECT_EQ(Refresh(screen),
            SyncBegin + "\x1b[9C\n\n\x1b[38;2;255;255;85;48;2;0;0;170mA\x1b[H" + SyncEnd);
}

TEST(TerminalRenderer, ARunGoesOutInOneGo) {
  TextScreen screen = PaintedNormalScreen();
  Put(screen, 5, 20, "HELLOWORLD", 0x07);
  EXPECT_EQ(Refresh(screen), SyncBegin + "\x1b[5;20H\x1b[37mHELLOWORLD\x1b[H" + SyncEnd);
}

TEST(TerminalRenderer, TwoRunsOnOneRow) {
  TextScreen screen = PaintedNormalScreen();
  Put(screen, 2, 10, "ABC", 0x07);
  Put(screen, 2, 40, "XYZ", 0x07);
  EXPECT_EQ(Refresh(screen), SyncBegin + "\x1b[9C\n\x1b[37mABC\x1b[27CXYZ\x1b[H" + SyncEnd);

  // A short gap is cheaper to rewrite than to skip.
  Put(screen, 4, 10, "AB", 0x07);
  Put(screen, 4, 14, "CD", 0x07);
  EXPECT_EQ(Refresh(screen), SyncBegin + "\x1b[4;10HAB  CD\x1b[H" + SyncEnd);
}

TEST(TerminalRenderer, ColoursChangeOnlyWhenNeeded) {
  TextScreen screen = PaintedNormalScreen();
  Put(screen, 1, 1, "ab", 0x4E);  // yellow on red
  Put(screen, 1, 3, "cd", 0x4F);  // white on red: only the foreground changes
  Put(screen, 1, 5, "  ", 0x2F);  // blanks on green: only the background changes
  EXPECT_EQ(Refresh(screen), SyncBegin + "\x1b[93;41mab\x1b[97mcd\x1b[42m  \r" + SyncEnd);
}

TEST(TerminalRenderer, FullBlocksGoOutAsSpacesAndBlinkAsSgr5) {
  TextScreen screen = PaintedNormalScreen();
  Put(screen, 1, 1, "\xDB\xDB", 0x04);
  Put(screen, 1, 3, "B", 0x8C);  // blinking light red
  EXPECT_EQ(Refresh(screen), SyncBegin + "\x1b[41m  \x1b[5;91;40mB\r" + SyncEnd);
}

TEST(TerminalRenderer, CursorAtThePrintPositionAndPastTheRowEnd) {
  TextScreen screen = PaintedNormalScreen();
  screen.printRow = 7;
  screen.printColumn = 81;
  EXPECT_EQ(Refresh(screen), SyncBegin + "\x1b[7;80H" + SyncEnd);
  EXPECT_EQ(Refresh(screen), "") << "the cursor has not moved";
  screen.printColumn = 1;
  screen.printRow = 8;
  EXPECT_EQ(Refresh(screen), SyncBegin + "\r\n" + SyncEnd);
}

TEST(TerminalRenderer, FullScreenChangeOnTheAlternateScreen) {
  renderer.emplace(ColorMode::Ansi16, TerminalSize{80, 50});
  VtermScreen terminal(50, 80);
  TextScreen screen;
  terminal.Feed(Refresh(screen));
  ASSERT_TRUE(renderer->OnAlternateScreen());
  TextScreen block = BlockScreen(0);
  std::string bytes = Refresh(block);
  EXPECT_EQ(bytes, SyncBegin + "\x1b[0;40m\x1b[H\x1b[2J\x1b[?25l" + SyncEnd)
      << "the same screen, cleared for the new mode, with nothing more to paint";
  EXPECT_TRUE(renderer->OnAlternateScreen());
  terminal.Feed(bytes);

  // Every cell changes colour.
  for (int i = 0; i < MaxScreenCells; ++i) {
    block.cells[static_cast<size_t>(i)].attribute =
        static_cast<uint8_t>(1 + (i / 80 + i % 80 / 10) % 15);
  }
  bytes = Refresh(block);
  terminal.Feed(bytes);
  EXPECT_EQ(bytes.rfind(SyncBegin, 0), 0u);
  EXPECT_FALSE(Contains(bytes, "\x1b[?1049"));
  EXPECT_FALSE(Contains(bytes, "\xE2\x96\x88")) << "no U+2588 glyphs";
  EXPECT_LT(bytes.size(), 4000u + 50u * 10u * 6u + 60u) << "one space a cell and one SGR a run";
  for (int row = 1; row <= 50; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const VtermCell cell = terminal.At(row, column);
      ASSERT_EQ(cell.glyph, U' ');
      const int vga = 1 + (row - 1 + (column - 1) / 10) % 15;
      ASSERT_EQ(cell.paper.vga, vga) << row << "," << column;
    }
  }
  EXPECT_FALSE(terminal.CursorVisible());
  EXPECT_TRUE(terminal.OnAlternateScreen());

  // Back to the 25-row mode: repainted on the same screen, the cursor shown.
  bytes = Refresh(screen);
  EXPECT_FALSE(Contains(bytes, "\x1b[?1049"));
  EXPECT_TRUE(Contains(bytes, "\x1b[?25h"));
  EXPECT_TRUE(Contains(bytes, "\x1b[2J"));
  EXPECT_TRUE(renderer->OnAlternateScreen());
  terminal.Feed(bytes);
  EXPECT_TRUE(terminal.OnAlternateScreen());
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(terminal.At(1, 1).paper.vga, 0);
}

// Where the terminal named its default background, every repaint sets it black, so that the
// window's border is black too, and Close names the terminal's own again before the normal
// screen comes back; where it did not, the default background is never touched.
TEST(TerminalRenderer, TheDefaultBackgroundIsBlackWhileTheDemoShows) {
  const std::string black = "\x1b]11;rgb:0000/0000/0000\x1b\\";
  const std::string own = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
  renderer.emplace(ColorMode::Ansi16, TerminalSize{80, 50});
  renderer->SetDefaultBackground("rgb:ffff/ffff/ffff");
  EXPECT_EQ(renderer->BackgroundRestore(), own);
  TextScreen screen;
  EXPECT_EQ(Refresh(screen),
            SyncBegin + "\x1b[?1049h" + black + "\x1b[0;40m\x1b[H\x1b[2J\x1b[?25h" + SyncEnd);
  renderer->Repaint({80, 50});
  EXPECT_TRUE(Contains(Refresh(BlockScreen(0x11)), black)) << "again after a stop or a resize";
  EXPECT_EQ(renderer->Close(), own + "\x1b[?1049l\x1b[0m\x1b[?25h");

  renderer.emplace(ColorMode::Ansi16, TerminalSize{80, 50});
  EXPECT_EQ(renderer->BackgroundRestore(), "");
  const std::string bytes = Refresh(screen) + renderer->Close();
  EXPECT_FALSE(Contains(bytes, "\x1b]11;"));
}

// Ending in the 25-row mode, the renderer writes its text onto the normal screen as the shell
// left it: at the top left in its own colours, the rest in the terminal's defaults, the cursor at
// the print position. A renderer that never refreshed leaves no screen it never entered.
TEST(TerminalRenderer, CloseWritesTheTextOntoTheNormalScreen) {
  renderer.emplace(ColorMode::Ansi16, TerminalSize{100, 30});
  EXPECT_EQ(renderer->Close(), "\x1b[0m\x1b[?25h");

  renderer.emplace(ColorMode::TrueColor, TerminalSize{100, 30});
  VtermScreen terminal(30, 100);
  terminal.Feed("shell");
  TextScreen screen;
  Put(screen, 1, 1, "Forty ticks", 0x0F);
  Put(screen, 2, 3, "of quiet rain", 0x1E);
  screen.printRow = 3;
  screen.printColumn = 5;
  terminal.Feed(Refresh(screen));
  EXPECT_EQ(terminal.RowText(1), "Forty ticks") << "on the alternate screen";
  const std::string closing = renderer->Close();
  EXPECT_EQ(closing.rfind("\x1b[?1049l\x1b[m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(closing.substr(closing.size() - 16), "\x1b[3;5H\x1b[0m\x1b[?25h");
  EXPECT_FALSE(renderer->OnAlternateScreen());
  terminal.Feed(closing);
  EXPECT_FALSE(terminal.OnAlternateScreen());
  EXPECT_EQ(terminal.RowText(1), "Forty ticks");
  EXPECT_EQ(terminal.RowText(2), "  of quiet rain");
  EXPECT_EQ(terminal.At(2, 3).paper.vga, 1);
  EXPECT_EQ(terminal.At(2, 3).ink.vga, 14);
  for (int row = 1; row <= 30; ++row) {
    for (int column = 1; column <= 100; ++column) {
      const bool text = row <= 25 && column <= 80;
      ASSERT_EQ(terminal.At(row, column).paper.kind,
                text ? VtermColorKind::Rgb : VtermColorKind::Default)
          << row << "," << column;
    }
  }
  EXPECT_EQ(terminal.CursorRow(), 3);
  EXPECT_EQ(terminal.CursorColumn(), 5);
  EXPECT_TRUE(terminal.CursorVisible());
}

TEST(TerminalRenderer, CloseLeavesTheAlternateScreen) {
  PaintedNormalScreen({80, 50});
  Refresh(BlockScreen(0x11));
  ASSERT_TRUE(renderer->OnAlternateScreen());
  EXPECT_EQ(renderer->Close(), "\x1b[?1049l\x1b[0m\x1b[?25h");
  EXPECT_FALSE(renderer->OnAlternateScreen());
}

TEST(TerminalRenderer, RepaintKeepsTheScreenItIsOn) {
  PaintedNormalScreen({80, 50});
  const TextScreen block = BlockScreen(0x22);
  Refresh(block);
  renderer->Repaint({80, 50});
  const std::string bytes = Refresh(block);
  EXPECT_FALSE(Contains(bytes, "\x1b[?1049"))
      << "the back end re-enters the alternate screen itself";
  EXPECT_TRUE(Contains(bytes, "\x1b[2J"));
  EXPECT_TRUE(Contains(bytes, "\x1b[?25l"));
  EXPECT_TRUE(renderer->OnAlternateScreen());
}

TEST(TerminalRenderer, TwentyFourRowTerminalNeverScrolls) {
  TextScreen screen = PaintedNormalScreen({80, 24});
  VtermScreen terminal(24, 80);
  renderer.emplace(ColorMode::Ansi16, TerminalSize{80, 24});
  for (int row = 1; row <= 25; ++row) {
    Put(screen, row, 1, std::string(80, static_cast<char>('A' + row)), 0x07);
  }
  screen.printRow = 25;
  screen.printColumn = 81;
  terminal.Feed(Refresh(screen));
  EXPECT_EQ(terminal.ScrolledLines(), 0);
  EXPECT_EQ(terminal.RowText(24), std::string(80, 'A' + 24));
  EXPECT_EQ(terminal.CursorRow(), 24);
  EXPECT_EQ(terminal.CursorColumn(), 80);
}

// The notice is broken to the terminal's width and ends in a line break, so that the report
// after it and the shell's prompt start on lines of their own.
TEST(TerminalRenderer, TooSmallTerminalShowsANoticeUntilLargeEnough) {
  renderer.emplace(ColorMode::Ansi16, TerminalSize{60, 20});
  TextScreen screen = BlockScreen(0x01);
  VtermScreen small(20, 60);
  small.Feed(Refresh(screen));
  EXPECT_EQ(small.RowText(1), "quiet-rain needs a terminal of at least 80 x 23; this one is");
  EXPECT_EQ(small.RowText(2), "60 x 20");
  EXPECT_EQ(small.RowText(3), "");
  EXPECT_EQ(small.CursorRow(), 3);
  EXPECT_EQ(small.CursorColumn(), 1);
  screen.cells[5].attribute = 0x02;
  EXPECT_EQ(Refresh(screen), "") << "the notice stands while the terminal is too small";
  renderer->Repaint({80, 23});
  VtermScreen terminal(23, 80);
  terminal.Feed(Refresh(screen));
  EXPECT_EQ(terminal.At(1, 1).paper.vga, 1);
}

TEST(TerminalRenderer, HalfBlockColourOfACell) {
  const struct {
    uint8_t character;
    uint8_t attribute;
    uint8_t colour;
  } table[] = {
      {32, 0x1E, 1},    // a space shows its background
      {0, 0x4F, 4},     // so does NUL
      {255, 0x25, 2},   // and the non-breaking space
      {219, 0x0C, 12},  // the full block shows its foreground
      {219, 0x8E, 14},  // blinking or not
      {220, 0x3A, 10},  // the half blocks show their foreground
      {223, 0x3A, 10},  //
      {221, 0x59, 9},   //
      {222, 0x59, 9},   //
      {176, 0x1F, 15},  // a shade too
      {'A', 0x70, 0},   // and text: black text on grey is a black streak
      {'v', 0x04, 4},
  };
  for (const auto& row : table) {
    EXPECT_EQ(HalfBlockColor(ScreenCell{row.character, row.attribute}), row.colour)
        << "character " << int{row.character} << ", attribute " << int{row.attribute};
  }
}

TEST(TerminalRenderer, HalfBlockViewPairsTwoRowsInOneTerminalRow) {
  renderer.emplace(ColorMode::Ansi16, TerminalSize{80, 25});
  TextScreen screen = BlockScreen(0x00);
  VtermScreen terminal(25, 80);
  terminal.Feed(Refresh(screen));
  // Column 1: red over red; column 2: black over green; column 3: blue over black.
  screen.cells[0].attribute = 4;
  screen.cells[80].attribute = 4;
  screen.cells[81].attribute = 2;
  screen.cells[2].attribute = 1;
  // The black screen before was one erase at the top left, which left the cursor there.
  const std::string bytes = Refresh(screen);
  EXPECT_EQ(bytes, SyncBegin + "\x1b[41m \x1b[30;42m\xE2\x96\x80\x1b[44m\xE2\x96\x84" + SyncEnd);
  terminal.Feed(bytes);
  EXPECT_EQ(terminal.At(1, 1).glyph, U' ');
  EXPECT_EQ(terminal.At(1, 1).paper.vga, 4);
  EXPECT_EQ(terminal.At(1, 2).glyph, U'\u2580');
  EXPECT_EQ(terminal.At(1, 2).ink.vga, 0);
  EXPECT_EQ(terminal.At(1, 2).paper.vga, 2);
  EXPECT_EQ(terminal.At(1, 3).glyph, U'\u2584');
  EXPECT_EQ(terminal.At(1, 3).ink.vga, 0);
  EXPECT_EQ(terminal.At(1, 3).paper.vga, 1);
}

// In the wide view every emulated cell takes two terminal columns: a block or a blank both, split
// where it is a left or right half block; a letter the first, with a blank of its paper after it.
TEST(TerminalRenderer, WideViewDrawsEachCellAsTwoColumns) {
  renderer.emplace(ColorMode::Ansi16, TerminalSize{160, 50});
  TextScreen screen = BlockScreen(0x00);
  const ScreenCell row1[] = {
      {FullBlockCharacter, 0x04},  // red
      {'A', 0x1E},                 // yellow on blue
      {221, 0x02},                 // green left half on black
      {222, 0x02},                 // green right half on black
      {223, 0x5C},                 // light red upper half on magenta
      {BlankCharacter, 0x30},      // a blank of cyan
      {FullBlockCharacter, 0x8E},  // blinking yellow
  };
  std::copy(std::begin(row1), std::end(row1), screen.cells.begin());
  screen.cells[MaxScreenCells - 1] = ScreenCell{'z', 0x0F};  // the last cell, bottom right
  VtermScreen terminal(50, 160);
  terminal.Feed(Refresh(screen));
  struct Shown {
    char32_t glyph;
    int ink;  // -1: a blank, whose ink and blink nobody sees
    int paper;
    bool blink;
  };
  const Shown expected[] = {
      {U' ', -1, 4, false},      {U' ', -1, 4, false},     {U'A', 14, 1, false},
      {U' ', -1, 1, false},      {U' ', -1, 2, false},     {U' ', -1, 0, false},
      {U' ', -1, 0, false},      {U' ', -1, 2, false},     {U'\u2580', 12, 5, false},
      {U'\u2580', 12, 5, false}, {U' ', -1, 3, false},     {U' ', -1, 3, false},
      {U'\u2588', 14, 0, true},  {U'\u2588', 14, 0, true}, {U' ', -1, 0, false},
  };
  for (size_t k = 0; k < std::size(expected); ++k) {
    const int column = static_cast<int>(k) + 1;
    const VtermCell cell = terminal.At(1, column);
    EXPECT_EQ(cell.glyph, expected[k].glyph) << "column " << column;
    EXPECT_EQ(cell.paper.vga, expected[k].paper) << "column " << column;
    if (expected[k].ink >= 0) {
      EXPECT_EQ(cell.ink.vga, expected[k].ink) << "column " << column;
      EXPECT_EQ(cell.blink, expected[k].blink) << "column " << column;
    }
  }
  EXPECT_EQ(terminal.At(50, 159).glyph, U'z');
  EXPECT_EQ(terminal.At(50, 159).ink.vga, 15);
  EXPECT_EQ(terminal.At(50, 160).glyph, U' ');
  EXPECT_EQ(terminal.At(50, 160).paper.vga, 0);
  EXPECT_EQ(terminal.ScrolledLines(), 0);
}

// Under tmux's status line an 80 x 24 terminal leaves 23 rows: the half blocks lose one pair of
// picture rows at each end, and show rows 3 to 48.
TEST(TerminalRenderer, TwentyThreeRowsShowPictureRows3To48) {
  renderer.emplace(ColorMode::Ansi16, TerminalSize{80, 23});
  TextScreen screen = BlockScreen(0x00);
  for (int row = 1; row <= BlockRows; ++row) {
    screen.cells[static_cast<size_t>((row - 1) * ScreenColumns)].attribute =
        static_cast<uint8_t>(row % 16);
  }
  VtermScreen terminal(23, 80);
  terminal.Feed(Refresh(screen));
  EXPECT_EQ(terminal.ScrolledLines(), 0);
  // Rows 3 and 4 (colours 3 over 4) on top, rows 47 and 48 (15 over 0) at the bottom.
  EXPECT_EQ(terminal.At(1, 1).glyph, U'\u2580');
  EXPECT_EQ(terminal.At(1, 1).ink.vga, 3);
  EXPECT_EQ(terminal.At(1, 1).paper.vga, 4);
  EXPECT_EQ(terminal.At(23, 1).ink.vga, 15);
  EXPECT_EQ(terminal.At(23, 1).paper.vga, 0);
}

// Each move is the shortest of its kinds: line feeds and backspaces, a reverse index, the
// absolute row (VPA) or column (CHA), a cursor next line (CNL), the absolute move (CUP). A cell
// changes at `to` while the print position stays at `from`, so the refresh moves there, writes
// the cell and moves back; libvterm must show the letter where it belongs.
TEST(TerminalRenderer, CursorMovesByCost) {
  const struct {
    int fromRow, fromColumn, toRow, toColumn;
    std::string there, back;
  } table[] = {
      {5, 11, 6, 10, "\b\n", "\x1bM"},          // one row down and back up
      {24, 5, 3, 5, "\x1b[3d", "\b\x1b[21B"},   // far up to a low row number
      {10, 70, 10, 5, "\x1b[5G", "\x1b[64C"},   // far left to a low column number
      {5, 40, 12, 1, "\x1b[7E", "\x1b[5;40H"},  // down to the first column
  };
  for (const auto& c : table) {
    TextScreen screen = PaintedNormalScreen({80, 50});
    screen.printRow = static_cast<int16_t>(c.fromRow);
    screen.printColumn = static_cast<int16_t>(c.fromColumn);
    VtermScreen terminal(50, 80);
    terminal.Feed(Refresh(screen));
    Put(screen, c.toRow, c.toColumn, "x", 0x07);
    const std::string bytes = Refresh(screen);
    EXPECT_EQ(bytes, SyncBegin + c.there + "\x1b[37mx" + c.back + SyncEnd)
        << c.fromRow << "," << c.fromColumn << " to " << c.toRow << "," << c.toColumn;
    terminal.Feed(bytes);
    EXPECT_EQ(terminal.At(c.toRow, c.toColumn).glyph, U'x');
    EXPECT_EQ(terminal.CursorRow(), c.fromRow);
    EXPECT_EQ(terminal.CursorColumn(), c.fromColumn);
  }
}

// A write into the last column leaves the cursor waiting to wrap, its column not to be trusted:
// the next move sets the column absolutely before it steps down.
TEST(TerminalRenderer, MoveAfterTheLastColumn) {
  TextScreen screen = PaintedNormalScreen({80, 50});
  VtermScreen terminal(50, 80);
  terminal.Feed(Refresh(screen));
  Put(screen, 3, 80, "x", 0x07);
  Put(screen, 4, 5, "y", 0x07);
  const std::string bytes = Refresh(screen);
  EXPECT_EQ(bytes, SyncBegin + "\x1b[3;80H\x1b[37mx\x1b[5G\ny\x1b[H" + SyncEnd);
  terminal.Feed(bytes);
  EXPECT_EQ(terminal.At(3, 80).glyph, U'x');
  EXPECT_EQ(terminal.At(4, 5).glyph, U'y');
  EXPECT_EQ(terminal.At(4, 1).glyph, U' ');
  EXPECT_EQ(terminal.ScrolledLines(), 0);
}

// A run of blanks that ends a row is erased in its paper (EL) where the terminal's edge is the
// picture's; on a wider terminal it is erased by count (ECH), and the margin stays black.
TEST(TerminalRenderer, BlanksThatEndARowAreErasedInTheirPaper) {
  const struct {
    int16_t columns;
    std::string erase;
  } table[] = {{80, "\x1b[K"}, {100, "\x1b[78X"}};
  for (const auto& c : table) {
    renderer.emplace(ColorMode::Ansi16, TerminalSize{c.columns, 25});
    TextScreen screen;  // blanks, grey on black
    VtermScreen terminal(25, c.columns);
    terminal.Feed(Refresh(screen));
    Put(screen, 3, 1, "AB" + std::string(78, ' '), 0x17);  // grey on blue
    const std::string bytes = Refresh(screen);
    EXPECT_EQ(bytes, SyncBegin + "\n\n\x1b[37;44mAB" + c.erase + "\x1b[H" + SyncEnd);
    terminal.Feed(bytes);
    EXPECT_EQ(terminal.At(3, 2).glyph, U'B');
    for (int column = 3; column <= 80; ++column) {
      ASSERT_EQ(terminal.At(3, column).paper.vga, 1) << column;
      ASSERT_EQ(terminal.At(3, column).glyph, U' ') << column;
    }
    EXPECT_EQ(terminal.At(4, 1).paper.vga, 0);
    if (c.columns > 80) {
      EXPECT_EQ(terminal.At(3, 81).paper.kind, VtermColorKind::Indexed);
      EXPECT_EQ(terminal.At(3, 81).paper.vga, 0);
    }
  }
}

// The 25-row mode on a taller terminal: the black blanks under the text are left as the clear
// made them; blank rows in another paper are lines inserted in it (IL), which push the rows
// below, still as the clear left them, into the margin, which stays black.
TEST(TerminalRenderer, BlankRowsUnderTheTextAreInsertedLines) {
  renderer.emplace(ColorMode::Ansi16, TerminalSize{80, 50});
  TextScreen screen;
  Put(screen, 1, 1, "Hi", 0x07);
  VtermScreen terminal(50, 80);
  std::string bytes = Refresh(screen);
  EXPECT_EQ(bytes, SyncBegin + "\x1b[?1049h\x1b[0;40m\x1b[H\x1b[2J\x1b[?25h\x1b[37mHi\r" + SyncEnd);
  terminal.Feed(bytes);
  for (int row = 2; row <= 25; ++row) Put(screen, row, 1, std::string(80, ' '), 0x17);
  bytes = Refresh(screen);
  EXPECT_EQ(bytes, SyncBegin + "\n\x1b[44m\x1b[24L\x1bM" + SyncEnd);
  terminal.Feed(bytes);
  for (int row = 1; row <= 50; ++row) {
    const VtermCell cell = terminal.At(row, 80);
    ASSERT_EQ(cell.glyph, U' ') << row;
    ASSERT_EQ(cell.paper.kind, VtermColorKind::Indexed) << row;
    ASSERT_EQ(cell.paper.vga, row >= 2 && row <= 25 ? 1 : 0) << row;
  }
  EXPECT_EQ(terminal.RowText(1), "Hi");
  EXPECT_EQ(terminal.ScrolledLines(), 0);

  // Once rows hold text, inserting lines would push it into the margin: the rows are erased.
  for (int row = 3; row <= 10; ++row) Put(screen, row, 1, "text", 0x07);
  terminal.Feed(Refresh(screen));
  for (int row = 3; row <= 10; ++row) Put(screen, row, 1, "    ", 0x07);
  const std::string again = Refresh(screen);
  EXPECT_FALSE(Contains(again, "L"));
  terminal.Feed(again);
  for (int row = 2; row <= 50; ++row) {
    ASSERT_EQ(terminal.RowText(row), "") << row;
  }
  EXPECT_EQ(terminal.At(40, 1).paper.kind, VtermColorKind::Indexed);
  EXPECT_EQ(terminal.At(40, 1).paper.vga, 0);

  // Lines are inserted only from a row's first column: a run of blanks that starts after a cell
  // left as the clear made it (row 2, column 1, black) is erased in its row, and the lines go in
  // under it, so that the black cell stays where it is.
  renderer.emplace(ColorMode::Ansi16, TerminalSize{80, 50});
  VtermScreen after(50, 80);
  TextScreen blankFirst;
  Put(blankFirst, 1, 1, "Hi", 0x07);
  after.Feed(Refresh(blankFirst));
  for (int row = 2; row <= 25; ++row) Put(blankFirst, row, 1, std::string(80, ' '), 0x17);
  Put(blankFirst, 2, 1, " ", 0x07);
  after.Feed(Refresh(blankFirst));
  EXPECT_EQ(after.At(2, 1).paper.vga, 0);
  for (int row = 2; row <= 50; ++row) {
    ASSERT_EQ(after.At(row, 80).paper.vga, row <= 25 ? 1 : 0) << row;
  }
  EXPECT_EQ(after.ScrolledLines(), 0);
}

// A picture that goes blank is one erase in display (ED) where it fills the terminal; centred on
// a larger terminal it is erased row by row within the picture and the margins stay black.
TEST(TerminalRenderer, AScreenGoingBlankIsOneErase) {
  for (const TerminalSize size : {TerminalSize{80, 50}, TerminalSize{100, 60}}) {
    renderer.emplace(ColorMode::Ansi16, size);
    VtermScreen terminal(size.rows, size.columns);
    TextScreen block = BlockScreen(0x0C);
    for (int i = 0; i < MaxScreenCells; i += 7) block.cells[static_cast<size_t>(i)].attribute = 2;
    terminal.Feed(Refresh(block));
    block = BlockScreen(0x0E);  // every cell yellow
    const std::string bytes = Refresh(block);
    terminal.Feed(bytes);
    if (size.columns == 80) {
      EXPECT_EQ(bytes, SyncBegin + "\x1b[H\x1b[103m\x1b[J" + SyncEnd);
    } else {
      EXPECT_FALSE(Contains(bytes, "\x1b[J"));
      EXPECT_LT(bytes.size(), 50u * 10u);
    }
    const int top = (size.rows - 50) / 2;
    const int left = (size.columns - 80) / 2;
    for (int row = 1; row <= 50; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(terminal.At(top + row, left + column).paper.vga, 14) << row << "," << column;
      }
    }
    if (left > 0) {
      for (const auto& [row, column] :
           {std::pair{top + 1, left}, std::pair{top + 1, left + 81}, std::pair{top + 51, 1}}) {
        EXPECT_EQ(terminal.At(row, column).paper.kind, VtermColorKind::Indexed);
        EXPECT_EQ(terminal.At(row, column).paper.vga, 0);
      }
    }
  }
}

// Where the blink must go and both colours change, resetting the attributes is the shorter way.
TEST(TerminalRenderer, AttributesResetWhereThatIsShorter) {
  TextScreen screen = PaintedNormalScreen();
  Put(screen, 1, 1, "B", 0x8C);  // blinking light red on black
  Put(screen, 1, 2, "C", 0x4F);  // white on red
  EXPECT_EQ(Refresh(screen), SyncBegin + "\x1b[5;91mB\x1b[0;97;41mC\r" + SyncEnd);
}

// On a terminal that erases to its own default colour (GNU screen), no run of blanks is erased:
// every blank is written, and the picture shows its colours all the same.
TEST(TerminalRenderer, WithoutBackgroundEraseEveryBlankIsWritten) {
  renderer.emplace(ColorMode::Ansi16, TerminalSize{80, 50});
  renderer->SetBackgroundErase(false);
  VtermScreen terminal(50, 80);
  terminal.Feed(Refresh(BlockScreen(0x0C)));
  const std::string bytes = Refresh(BlockScreen(0x0E));
  terminal.Feed(bytes);
  for (const char* erase : {"\x1b[J", "\x1b[K", "X", "L"}) {
    EXPECT_FALSE(Contains(bytes.substr(SyncBegin.size()), erase)) << erase;
  }
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), ' '), 4000);
  EXPECT_EQ(terminal.At(1, 1).paper.vga, 14);
  EXPECT_EQ(terminal.At(50, 80).paper.vga, 14);
}

// There the clear leaves the terminal's default colours, so every cell outside the picture is
// written as a black blank at each repaint: beside and under the 25-row text, around the centred
// views, in the spare row of a 160 x 51 terminal; nothing is erased but by the one clear.
TEST(TerminalRenderer, WithoutBackgroundEraseTheMarginsAreWrittenBlack) {
  const struct {
    TerminalSize size;
    int16_t screenRows;
    int pictureRows;
    int pictureColumns;
  } table[] = {{{80, 50}, 25, 25, 80},   {{100, 30}, 25, 25, 80}, {{160, 51}, 50, 50, 160},
               {{200, 60}, 50, 50, 160}, {{120, 50}, 50, 50, 80}, {{90, 24}, 50, 24, 80}};
  for (const auto& c : table) {
    renderer.emplace(ColorMode::Ansi16, c.size);
    renderer->SetBackgroundErase(false);
    VtermScreen terminal(c.size.rows, c.size.columns);
    TextScreen screen = c.screenRows == BlockRows ? BlockScreen(0x0E) : TextScreen{};
    const std::string bytes = Refresh(screen);
    terminal.Feed(bytes);
    const std::string afterClear = bytes.substr(bytes.find("\x1b[2J") + 4);
    for (const char* erase : {"\x1b[J", "\x1b[K", "X", "L", "\x1b[2J"}) {
      EXPECT_FALSE(Contains(afterClear, erase)) << erase;
    }
    const int top = (c.size.rows - c.pictureRows) / 2;
    const int left = (c.size.columns - c.pictureColumns) / 2;
    const bool centred = c.screenRows == BlockRows;
    int wrong = 0;
    for (int row = 1; row <= c.size.rows; ++row) {
      for (int column = 1; column <= c.size.columns; ++column) {
        const bool inPicture = centred ? row > top && row <= top + c.pictureRows && column > left &&
                                             column <= left + c.pictureColumns
                                       : row <= c.pictureRows && column <= c.pictureColumns;
        const VtermCell cell = terminal.At(row, column);
        const int paper = cell.paper.kind == VtermColorKind::Indexed ? cell.paper.vga : -1;
        wrong += paper != (inPicture && centred ? 14 : 0);
      }
    }
    EXPECT_EQ(wrong, 0) << c.size.columns << " x " << c.size.rows;
    EXPECT_EQ(terminal.ScrolledLines(), 0);
  }
}

// A window claimed far larger than any screen is laid out in its top left 2048 x 1024 cells:
// there the margins are written, once each, and no move goes below or right of them.
TEST(TerminalRenderer, AHugeWindowIsLaidOutInPartOfIt) {
  constexpr int Columns = 2048;
  constexpr int Rows = 1024;
  renderer.emplace(ColorMode::Ansi16, TerminalSize{9999, 9999});
  renderer->SetBackgroundErase(false);
  for (int pass = 0; pass < 2; ++pass) {
    const std::string bytes = Refresh(BlockScreen(0x0E));
    // The margins and the wide view's 160 x 50 cells of the picture, all blanks.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), ' '), Columns * Rows) << pass;
    EXPECT_FALSE(Contains(bytes, "\x1b[" + std::to_string(Rows + 1) + ";")) << pass;
    EXPECT_FALSE(Contains(bytes, ";" + std::to_string(Columns + 1) + "H")) << pass;
    renderer->Repaint(TerminalSize{9999, 9999});
  }
}

// A block screen of colour bands, each row's colours shifted by `shift`: 2 + (row + column / 10
// + shift) % 14 at row and column from 0, so that every row costs the same and differs from its
// neighbours.
TextScreen BandedBlockScreen(int shift) {
  TextScreen block = BlockScreen(1);
  for (int i = 0; i < MaxScreenCells; ++i) {
    block.cells[static_cast<size_t>(i)].attribute =
        static_cast<uint8_t>(2 + (i / 80 + i % 80 / 10 + shift) % 14);
  }
  return block;
}

// A slow terminal's budget: a refresh that would be larger writes whole rows from the top until
// the budget is spent, and the rows below wait, still showing the old screen, for the next
// refresh; one that fits goes out as it would without a budget.
TEST(TerminalRenderer, ABudgetCutsARefreshAfterWholeRows) {
  constexpr size_t Budget = 2000;
  TextScreen screen = PaintedNormalScreen({80, 50});
  VtermScreen terminal(50, 80);
  terminal.Feed(Refresh(BlockScreen(1)));
  TextScreen block = BandedBlockScreen(0);
  std::string bytes(renderer->Refresh(block, Budget));
  EXPECT_FALSE(renderer->ShowsAll());
  EXPECT_GE(bytes.size(), Budget);
  EXPECT_LT(bytes.size(), Budget + 80 + 8 * 6 + 40) << "the budget and at most one row more";
  terminal.Feed(bytes);
  int newRows = 0;
  for (int row = 1; row <= 50; ++row) {
    int changed = 0;
    for (int column = 1; column <= 80; ++column) {
      const int vga = 2 + (row - 1 + (column - 1) / 10) % 14;
      changed += terminal.At(row, column).paper.vga == vga;
      if (terminal.At(row, column).paper.vga != vga) {
        ASSERT_EQ(terminal.At(row, column).paper.vga, 1) << row << "," << column;
      }
    }
    ASSERT_TRUE(changed == 0 || changed == 80) << "row " << row << " is whole, new or old";
    ASSERT_TRUE(changed == 0 || newRows == row - 1) << "the new rows are the top ones";
    newRows += changed == 80;
  }
  EXPECT_GT(newRows, 0);
  EXPECT_LT(newRows, 50);

  int refreshes = 1;
  while (!renderer->ShowsAll() && refreshes < 20) {
    bytes = renderer->Refresh(block, Budget);
    EXPECT_LT(bytes.size(), Budget + 80 + 8 * 6 + 40);
    terminal.Feed(bytes);
    ++refreshes;
  }
  EXPECT_TRUE(renderer->ShowsAll());
  EXPECT_GE(refreshes, 3);
  for (int row = 1; row <= 50; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(terminal.At(row, column).paper.vga, 2 + (row - 1 + (column - 1) / 10) % 14)
          << row << "," << column;
    }
  }

  // Within the budget, the same bytes as without one.
  TerminalRenderer unlimited(ColorMode::Ansi16, {80, 50});
  unlimited.Refresh(screen);
  unlimited.Refresh(block);
  TerminalRenderer budgeted(ColorMode::Ansi16, {80, 50});
  budgeted.Refresh(screen);
  const std::string within(budgeted.Refresh(block, 20000));
  EXPECT_TRUE(budgeted.ShowsAll());
  block.cells[0].attribute = 1;
  EXPECT_EQ(budgeted.Refresh(block, 20000), unlimited.Refresh(block));
  EXPECT_GT(within.size(), Budget);
}

// Rows that change at every refresh do not starve the others: with the top twenty rows new at
// each refresh, more than the budget holds, the rows below are still painted within a sweep, as
// the libvterm terminal shows.
TEST(TerminalRenderer, ABudgetReachesEveryRowThoughTheTopChangesAtEveryRefresh) {
  constexpr size_t Budget = 2000;
  renderer.emplace(ColorMode::Ansi16, TerminalSize{80, 50});
  VtermScreen terminal(50, 80);
  terminal.Feed(Refresh(BlockScreen(1)));
  TextScreen block = BandedBlockScreen(0);
  for (int refresh = 0; refresh < 12; ++refresh) {
    const TextScreen moved = BandedBlockScreen(refresh);
    std::copy_n(moved.cells.begin(), 20 * 80, block.cells.begin());
    terminal.Feed(std::string(renderer->Refresh(block, Budget)));
  }
  for (int row = 21; row <= 50; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(terminal.At(row, column).paper.vga, 2 + (row - 1 + (column - 1) / 10) % 14)
          << row << "," << column;
    }
  }
}
