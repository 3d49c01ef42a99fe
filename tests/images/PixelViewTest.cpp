// The pixel view in the renderer: when it is chosen, that a refresh sends only the terminal rows
// whose pixels changed, how far one image or edit reaches over unchanged cells and rows, that a
// blink turn sends the blinking cells alone (sixel and kitty), that a refresh cut by a budget says
// so and the rest follows, and that every way out of it takes its images off the screen first.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "images/KittyGraphics.h"
#include "terminal/TerminalRenderer.h"
#include "tests/support/Base64.h"
#include "tools/VtermScreen.h"

namespace {

const std::string SixelStart = "\x1bP";
const std::string ClearScreen = "\x1b[2J";

// Glyphs enough for block screens: the full block all ink, every other character all paper.
const std::array<uint8_t, 256 * 8>& BlockGlyphs() {
  static const std::array<uint8_t, 256 * 8> rows = [] {
    std::array<uint8_t, 256 * 8> glyphs{};
    for (size_t row = 0; row < 8; ++row) glyphs[FullBlockCharacter * 8 + row] = 0xFF;
    return glyphs;
  }();
  return rows;
}

TextScreen BlockScreen(uint8_t attribute) {
  TextScreen screen;
  screen.rows = BlockRows;
  for (auto& cell : screen.cells) cell = ScreenCell{FullBlockCharacter, attribute};
  return screen;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A renderer on a terminal of 8 x 16 pixel cells, which shows the VGA's 640 x 480 exactly over
// 80 x 30 of its 100 x 31 cells.
struct PixelTerminal {
  explicit PixelTerminal(ImageProtocol protocol = ImageProtocol::Sixel,
                         ViewChoice choice = ViewChoice::Auto, TerminalSize size = {100, 31})
      : renderer(ColorMode::TrueColor, size, choice) {
    renderer.SetImages(ImageSupport{protocol, CellPixels{8, 16}}, GlyphTable{8, BlockGlyphs()});
  }
  std::string Refresh(const TextScreen& screen) { return std::string(renderer.Refresh(screen)); }
  TerminalRenderer renderer;
};

// Around the picture the terminal shows its cells, which must be black as around a monitor's
// picture, at the first size and after a resize. libvterm shows no sixel images, so there every
// cell must read as a black blank: no text or colour of the pixel view's own. (It prints the text
// of kitty's sequences, which it does not know, so kitty is not read this way.)
TEST(PixelView, TheCellsAroundThePictureAreBlack) {
  PixelTerminal terminal(ImageProtocol::Sixel);
  VtermScreen screen(31, 100);
  screen.Feed(terminal.Refresh(BlockScreen(0x1E)));
  ASSERT_TRUE(terminal.renderer.InPixelView());
  screen.Resize(40, 130);
  terminal.renderer.Repaint({130, 40});
  screen.Feed(terminal.Refresh(BlockScreen(0x1E)));
  ASSERT_TRUE(terminal.renderer.InPixelView());
  int notBlack = 0;
  for (int row = 1; row <= 40; ++row) {
    for (int column = 1; column <= 130; ++column) {
      const VtermCell cell = screen.At(row, column);
      notBlack +=
          cell.glyph != U' ' || cell.paper.kind != VtermColorKind::Rgb || cell.paper.vga != 0;
    }
  }
  EXPECT_EQ(notBlack, 0);
}

TEST(PixelView, ChosenWhereImagesFitAndTheChoiceAllowsIt) {
  struct Case {
    const char* name;
    ImageProtocol protocol;
    ViewChoice choice;
    TerminalSize size;
    bool pixels;
  };
  const Case cases[] = {
      {"auto", ImageProtocol::Sixel, ViewChoice::Auto, {100, 31}, true},
      {"chosen", ImageProtocol::Sixel, ViewChoice::Pixel, {100, 31}, true},
      {"kitty", ImageProtocol::Kitty, ViewChoice::Auto, {100, 31}, true},
      {"a character view chosen", ImageProtocol::Sixel, ViewChoice::Full, {100, 31}, false},
      {"no images", ImageProtocol::None, ViewChoice::Pixel, {100, 31}, false},
      // 15 rows above the last give 240 lines, but the 50-row mode needs 23 rows of the terminal.
      {"too few rows", ImageProtocol::Sixel, ViewChoice::Pixel, {80, 16}, false},
  };
  for (const Case& row : cases) {
    PixelTerminal terminal(row.protocol, row.choice, row.size);
    const std::string bytes = terminal.Refresh(BlockScreen(1));
    EXPECT_EQ(terminal.renderer.InPixelView(), row.pixels) << row.name;
    const bool images =
        bytes.find(SixelStart) != std::string::npos || bytes.find("\x1b_G") != std::string::npos;
    EXPECT_EQ(images, row.pixels) << row.name;
  }
  // The 25-row mode stays text.
  PixelTerminal terminal;
  const std::string text = terminal.Refresh(TextScreen{});
  EXPECT_FALSE(terminal.renderer.InPixelView());
  EXPECT_EQ(text.find(SixelStart), std::string::npos);
}

TEST(PixelView, ARefreshSendsOnlyTheTerminalRowsThatChanged) {
  PixelTerminal terminal;
  TextScreen screen = BlockScreen(1);
  const std::string first = terminal.Refresh(screen);
  EXPECT_EQ(Count(first, SixelStart), 1u) << "the first refresh sends the picture in one image";
  EXPECT_TRUE(first.find("\x1b[1;11H" + SixelStart) != std::string::npos);
  EXPECT_EQ(terminal.Refresh(screen), "") << "nothing changed";

  // VGA row 21 (from 1) is lines 160 to 167 of 400, which are lines 192 to 201 of the 480 shown:
  // all in the 13th terminal row (lines 192 to 207), which goes out whole.
  for (int16_t column = 1; column <= 80; ++column) {
    screen.cells[static_cast<size_t>(20 * 80 + column - 1)].attribute = 4;
  }
  const std::string change = terminal.Refresh(screen);
  EXPECT_EQ(Count(change, SixelStart), 1u);
  EXPECT_TRUE(change.find("\x1b[13;11H" + SixelStart + "0;1;0q\"1;1;640;16") != std::string::npos)
      << change.substr(0, 60);

  // Two rows far apart: two images.
  screen.cells[0].attribute = 2;
  screen.cells[static_cast<size_t>(49 * 80)].attribute = 2;
  const std::string two = terminal.Refresh(screen);
  EXPECT_EQ(Count(two, SixelStart), 2u);
  EXPECT_TRUE(two.find("\x1b[1;11H" + SixelStart) != std::string::npos);
  EXPECT_TRUE(two.find("\x1b[30;11H" + SixelStart) != std::string::npos);
}

// In kitty the picture stays placed, and a refresh edits only the stretches of cells that changed.
TEST(PixelView, KittyGetsOnlyTheCellsThatChanged) {
  PixelTerminal terminal(ImageProtocol::Kitty);
  TextScreen screen = BlockScreen(1);
  const std::string first = terminal.Refresh(screen);
  EXPECT_NE(first.find("a=T,"), std::string::npos);
  EXPECT_EQ(terminal.Refresh(screen), "");
  // Row 3, columns 11 and 13 (from 1): one stretch over the unchanged cell between them; row 50,
  // columns 1 and 80: two stretches, too far apart to join.
  screen.cells[2 * 80 + 10].attribute = 4;
  screen.cells[2 * 80 + 12].attribute = 4;
  screen.cells[49 * 80].attribute = 4;
  screen.cells[49 * 80 + 79].attribute = 4;
  const std::string change = terminal.Refresh(screen);
  EXPECT_EQ(Count(change, "\x1b_G"), 3u) << change.substr(0, 200);
  EXPECT_NE(change.find("a=f,r=1,f=24,o=z,i=4207,x=80,y=16,s=24,v=8,"), std::string::npos);
  EXPECT_NE(change.find(",x=0,y=392,s=8,v=8,"), std::string::npos);
  EXPECT_NE(change.find(",x=632,y=392,s=8,v=8,"), std::string::npos);
  EXPECT_EQ(change.find("a=T,"), std::string::npos) << "the picture is not sent again";
  EXPECT_EQ(terminal.Refresh(screen), "");
}

// How far a stretch reaches: over at most 16 unchanged cells to the next changed one, in sixel
// and in kitty; and within a budget a kitty edit gathers the stretches of at most 4 rows. Each
// case changes cells of the first column or row and names the images or edits it must give, by
// where they stand and how large they are.
TEST(PixelView, StretchesReachOver16CellsAndKittyGathersUpTo4Rows) {
  struct Case {
    const char* name;
    ImageProtocol protocol;
    std::vector<int> rows;     // the rows (from 1) changed in the columns below
    std::vector<int> columns;  // the columns (from 1) changed in those rows
    size_t budget;
    std::vector<std::string> images;
  };
  const size_t Unlimited = std::numeric_limits<size_t>::max();
  const std::string Sixel = SixelStart + "0;1;0q\"1;1;";
  const Case cases[] = {
      {"sixel, 16 cells between",
       ImageProtocol::Sixel,
       {1},
       {1, 18},
       Unlimited,
       {"\x1b[1;11H" + Sixel + "144;16"}},
      {"sixel, 17 cells between",
       ImageProtocol::Sixel,
       {1},
       {1, 19},
       Unlimited,
       {"\x1b[1;11H" + Sixel + "8;16", "\x1b[1;29H" + Sixel + "8;16"}},
      {"kitty, 16 cells between",
       ImageProtocol::Kitty,
       {1},
       {1, 18},
       Unlimited,
       {"f=100,i=4207,x=0,y=0,X=1,"}},  // 144 x 8 pixels: a PNG, which carries its size
      {"kitty, 17 cells between",
       ImageProtocol::Kitty,
       {1},
       {1, 19},
       Unlimited,
       {",x=0,y=0,s=8,v=8,", ",x=144,y=0,s=8,v=8,"}},
      {"kitty, 4 rows within a budget",
       ImageProtocol::Kitty,
       {1, 2, 3, 4},
       {1},
       100000,
       {",x=0,y=0,s=8,v=32,"}},
      {"kitty, 5 rows within a budget",
       ImageProtocol::Kitty,
       {1, 2, 3, 4, 5},
       {1},
       100000,
       {",x=0,y=0,s=8,v=32,", ",x=0,y=32,s=8,v=8,"}},
      {"kitty, 5 rows without one",
       ImageProtocol::Kitty,
       {1, 2, 3, 4, 5},
       {1},
       Unlimited,
       {",x=0,y=0,s=8,v=40,"}},
  };
  for (const Case& c : cases) {
    PixelTerminal terminal(c.protocol);
    TextScreen screen = BlockScreen(1);
    terminal.Refresh(screen);
    for (const int row : c.rows) {
      for (const int column : c.columns) {
        screen.cells[static_cast<size_t>((row - 1) * 80 + column - 1)].attribute = 4;
      }
    }
    const std::string bytes(terminal.renderer.Refresh(screen, c.budget));
    EXPECT_TRUE(terminal.renderer.ShowsAll()) << c.name;
    const std::string start = c.protocol == ImageProtocol::Kitty ? "\x1b_G" : SixelStart;
    EXPECT_EQ(Count(bytes, start), c.images.size()) << c.name;
    for (const std::string& image : c.images) {
      EXPECT_NE(bytes.find(image), std::string::npos) << c.name << ": " << image;
    }
  }
}

// The demo blinks the pixel view's blinking cells itself: when the blink turns, the rows that hold
// one are sent again, and only they; a picture with nothing blinking sends nothing then. In sixel
// the first row of cells goes again, in kitty an edit of the blinking cell alone.
TEST(PixelView, TheBlinkTurnsOnlyTheRowsThatBlink) {
  for (ImageProtocol protocol : {ImageProtocol::Sixel, ImageProtocol::Kitty}) {
    const bool kitty = protocol == ImageProtocol::Kitty;
    const char* const name = kitty ? "kitty" : "sixel";
    const std::string image = kitty ? "\x1b_G" : SixelStart;
    const std::string firstCell = kitty ? ",x=0,y=0,s=8,v=8," : "\x1b[1;11H" + SixelStart;
    PixelTerminal terminal(protocol);
    TextScreen screen = BlockScreen(1);
    terminal.renderer.SetBlinkVisible(true);
    terminal.Refresh(screen);
    EXPECT_FALSE(terminal.renderer.ShowsBlinkingPixels()) << name;
    terminal.renderer.SetBlinkVisible(false);
    EXPECT_TRUE(terminal.Refresh(screen).empty()) << name << ": nothing blinks";

    screen.cells[0].attribute = 0x80 | 0x4E;  // yellow on red, blinking
    terminal.Refresh(screen);
    EXPECT_TRUE(terminal.renderer.ShowsBlinkingPixels()) << name;
    EXPECT_TRUE(terminal.Refresh(screen).empty()) << name << ": the blink did not turn";
    for (const bool visible : {true, false, true}) {
      terminal.renderer.SetBlinkVisible(visible);
      const std::string turn = terminal.Refresh(screen);
      EXPECT_EQ(Count(turn, image), 1u) << name << ": turned to " << visible;
      EXPECT_NE(turn.find(firstCell), std::string::npos) << name << ": " << turn.substr(0, 120);
      EXPECT_TRUE(terminal.Refresh(screen).empty()) << name;
    }
    screen.cells[0].attribute = 0x4E;
    terminal.Refresh(screen);
    EXPECT_FALSE(terminal.renderer.ShowsBlinkingPixels()) << name;
  }
}

// The rows of cells (from 1) that the sixel images in `bytes` cover, from the cursor position
// before each and the height in its raster attributes (16-pixel cells).
std::vector<int> ImageRows(const std::string& bytes) {
  std::vector<int> rows;
  const std::string attributes = "q\"1;1;";
  for (size_t at = bytes.find(SixelStart); at != std::string::npos;
       at = bytes.find(SixelStart, at + 1)) {
    const size_t move = bytes.rfind("\x1b[", at);
    const int row = std::stoi(bytes.substr(move + 2));
    const size_t raster = bytes.find(attributes, at) + attributes.size();
    const int height = std::stoi(bytes.substr(bytes.find(';', raster) + 1));
    for (int k = 0; k < (height + 15) / 16; ++k) rows.push_back(row + k);
  }
  return rows;
}

// A budget too small for the whole picture: the rows go over several refreshes, each refresh
// going on where the last one stopped (each image ending with a whole row of cells), until the
// picture is whole.
TEST(PixelView, ABudgetSendsTheRowsInTurnAndTheRestNextTime) {
  PixelTerminal terminal;
  TextScreen screen = BlockScreen(1);
  terminal.Refresh(screen);
  screen = BlockScreen(2);
  const std::string cut(terminal.renderer.Refresh(screen, 100));
  EXPECT_FALSE(terminal.renderer.ShowsAll());
  EXPECT_TRUE(cut.find("\x1b[1;11H" + SixelStart) != std::string::npos);
  std::vector<int> rows = ImageRows(cut);
  int refreshes = 1;
  for (; refreshes < 60 && !terminal.renderer.ShowsAll(); ++refreshes) {
    const std::vector<int> more = ImageRows(std::string(terminal.renderer.Refresh(screen, 100)));
    EXPECT_FALSE(more.empty()) << "every refresh sends something";
    EXPECT_GE(more.front(), rows.back()) << "each refresh goes on where the last one stopped";
    rows.insert(rows.end(), more.begin(), more.end());
  }
  EXPECT_TRUE(terminal.renderer.ShowsAll());
  EXPECT_GT(refreshes, 5);
  for (int row = 1; row <= 30; ++row) {
    EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
  }
  EXPECT_EQ(terminal.Refresh(screen), "");
}

// Two runs of changed rows far apart (rows 1 and 30 of cells), and a budget that the first run's
// image spends, in its last band or with its last byte, so that it goes whole and the second
// waits. The refresh must count as cut, so that the screen is offered again and the next refresh
// brings row 30; taken as shown, the bottom row would wait for the next change of the screen.
TEST(PixelView, ABudgetSpentBetweenTwoRunsLeavesTheSecondForTheNextRefresh) {
  TextScreen screen = BlockScreen(1);
  screen.cells[0].attribute = 2;
  screen.cells[static_cast<size_t>(49 * 80)].attribute = 2;
  PixelTerminal measured;
  measured.Refresh(BlockScreen(1));
  const std::string whole = measured.Refresh(screen);
  const size_t first = whole.find("\x1b[1;11H" + SixelStart);
  const size_t second = whole.find("\x1b[30;11H" + SixelStart);
  ASSERT_TRUE(first != std::string::npos && second != std::string::npos) << whole.substr(0, 80);
  const size_t firstRunBytes = second - first;
  struct Case {
    const char* name;
    size_t budget;
  };
  const Case cases[] = {
      {"spent within the first image's last band", firstRunBytes - 1},
      {"spent at the first image's end", firstRunBytes},
  };
  for (const Case& c : cases) {
    PixelTerminal terminal;
    terminal.Refresh(BlockScreen(1));
    const std::string cut(terminal.renderer.Refresh(screen, c.budget));
    EXPECT_EQ(ImageRows(cut).front(), 1) << c.name;
    EXPECT_FALSE(terminal.renderer.ShowsAll()) << c.name;
    const std::string rest = terminal.Refresh(screen);
    EXPECT_EQ(ImageRows(rest), std::vector<int>{30}) << c.name;
    EXPECT_TRUE(terminal.renderer.ShowsAll()) << c.name;
    EXPECT_TRUE(terminal.Refresh(screen).empty()) << c.name;
  }
}

// How many lines the kitty edit whose keys hold position `at` of `bytes` covers: its v key, or
// the height in its PNG's header (bytes 16 to 23 of the file are the width and the height).
int KittyEditLines(const std::string& bytes, size_t at) {
  const size_t keysEnd = bytes.find(';', at);
  const size_t height = bytes.find(",v=", at);
  if (height != std::string::npos && height < keysEnd) return std::stoi(bytes.substr(height + 3));
  const std::optional<std::vector<uint8_t>> header =
      DecodeBase64(std::string_view(bytes).substr(keysEnd + 1, 32));
  if (!header || header->size() < 24) return 0;
  return (*header)[20] << 24 | (*header)[21] << 16 | (*header)[22] << 8 | (*header)[23];
}

// Rows that change at every refresh do not starve the others: with the top third of the picture
// new at each refresh and a budget that it alone would spend, every row of the picture is sent
// within a sweep, in sixel (rows of cells) and in kitty (the VGA rows of each edit).
TEST(PixelView, ABudgetReachesEveryRowThoughTheTopChangesAtEveryRefresh) {
  for (ImageProtocol protocol : {ImageProtocol::Sixel, ImageProtocol::Kitty}) {
    PixelTerminal terminal(protocol);
    terminal.Refresh(BlockScreen(1));
    TextScreen screen = BlockScreen(2);
    std::array<bool, 50> reached{};
    for (int refresh = 0; refresh < 40; ++refresh) {
      for (size_t cell = 0; cell < 16 * ScreenColumns; ++cell) {
        screen.cells[cell].attribute = static_cast<uint8_t>(3 + refresh % 2);
      }
      const std::string bytes(terminal.renderer.Refresh(screen, 600));
      if (protocol == ImageProtocol::Sixel) {
        // Row r of cells holds lines 16 (r - 1) to 16 r - 1 of 480, which show VGA lines 5/6 as
        // far down, eight to a VGA row.
        for (int row : ImageRows(bytes)) {
          for (int line = (row - 1) * 16; line < row * 16; ++line) {
            reached[static_cast<size_t>(line * 5 / 6 / 8)] = true;
          }
        }
        continue;
      }
      // A kitty edit covers its lines from the y its keys say: as many as v says, or as its PNG
      // is high.
      for (size_t at = bytes.find(",y="); at != std::string::npos; at = bytes.find(",y=", at + 1)) {
        const int top = std::stoi(bytes.substr(at + 3));
        const int lines = KittyEditLines(bytes, at);
        ASSERT_GT(lines, 0) << "an edit of no height";
        for (int line = top; line < top + lines; ++line) {
          reached[static_cast<size_t>(line / 8)] = true;
        }
      }
    }
    for (size_t row = 16; row < 50; ++row) {
      EXPECT_TRUE(reached[row]) << (protocol == ImageProtocol::Kitty ? "kitty" : "sixel")
                                << ": VGA row " << row;
    }
  }
}

// Every image goes before what follows it can show: a resize, the 25-row mode, the end.
TEST(PixelView, EveryWayOutTakesTheImagesOffFirst) {
  for (ImageProtocol protocol : {ImageProtocol::Sixel, ImageProtocol::Kitty}) {
    const std::string clearing(protocol == ImageProtocol::Kitty ? KittyDeleteAll() : ClearScreen);
    const char* name = protocol == ImageProtocol::Kitty ? "kitty" : "sixel";
    {
      PixelTerminal terminal(protocol);
      terminal.Refresh(BlockScreen(1));
      // A smaller font: 80 x 23 cells of 4 x 8 pixels hold no picture of 320 x 240.
      terminal.renderer.SetCellPixels({4, 8});
      terminal.renderer.Repaint({80, 23});
      const std::string bytes = terminal.Refresh(BlockScreen(1));
      EXPECT_FALSE(terminal.renderer.InPixelView()) << name;
      EXPECT_EQ(bytes.find("\x1b[?2026h" + clearing), 0u) << name;
    }
    {
      PixelTerminal terminal(protocol);
      terminal.Refresh(BlockScreen(1));
      const std::string bytes = terminal.Refresh(TextScreen{});
      ASSERT_NE(bytes.find(clearing), std::string::npos) << name;
      EXPECT_LT(bytes.find(clearing), bytes.find("\x1b[?1049l")) << name;
    }
    {
      PixelTerminal terminal(protocol);
      terminal.Refresh(BlockScreen(1));
      const std::string bytes = terminal.renderer.Close();
      ASSERT_NE(bytes.find(clearing), std::string::npos) << name;
      EXPECT_LT(bytes.find(clearing), bytes.find("\x1b[?1049l")) << name;
    }
  }
}

}  // namespace
