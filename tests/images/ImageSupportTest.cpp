// The image decisions as tables: the cell size from the window's figures, the protocol and cell
// from the replies and the window (measured in xterm 379, its -ti vt340, mlterm 3.9.0 and kitty
// 0.26.5 under Xvfb).
#include "images/ImageSupport.h"

#include <gtest/gtest.h>

#include "tests/support/ImageText.h"

namespace {

TEST(ImageSupport, CellPixelsFromTheWindow) {
  struct Case {
    const char* name;
    uint16_t columns, rows, xpixel, ypixel;
    CellPixels expected;
  };
  const Case cases[] = {
      // xterm's 6 x 13 cells with its 2-pixel inner border on each side.
      {"xterm 80 x 24", 80, 24, 484, 316, {6, 13}},
      {"mlterm 80 x 24", 80, 24, 800, 456, {10, 19}},
      {"kitty 71 x 22", 71, 22, 639, 396, {9, 18}},
      // A cell seven and a half pixels wide on a scaled screen: rounded down, so that a picture
      // sized by it stays inside its cells.
      {"fractional cells", 80, 24, 600, 372, {7, 15}},
      {"pixels unknown", 80, 24, 0, 0, {0, 0}},
      {"only the width known", 80, 24, 484, 0, {6, 0}},
      {"no columns", 0, 0, 484, 316, {0, 0}},
      {"more pixels than a cell side holds", 1, 1, 65535, 65535, {INT16_MAX, INT16_MAX}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellText(CellPixelsFromWindow(c.columns, c.rows, c.xpixel, c.ypixel)),
              CellText(c.expected))
        << c.name;
  }
}

TEST(ImageSupport, ProtocolAndCellFromTheRepliesAndTheWindow) {
  struct Case {
    const char* name;
    ImageReplies replies;
    CellPixels fromWindow;
    ImageProtocol protocol;
    CellPixels cell;
  };
  const Case cases[] = {
      // kitty answers the graphics query and the cell size; its DA1 lists no sixel.
      {"kitty", {false, true, {9, 18}}, {9, 18}, ImageProtocol::Kitty, {9, 18}},
      // A terminal that offers both gets kitty's protocol.
      {"kitty and sixel", {true, true, {9, 18}}, {9, 18}, ImageProtocol::Kitty, {9, 18}},
      // xterm -ti vt340 lists sixel but does not answer ESC [ 16 t by default; its window
      // figures tell the cell.
      {"xterm -ti vt340", {true, false, {}}, {6, 13}, ImageProtocol::Sixel, {6, 13}},
      {"mlterm", {true, false, {10, 19}}, {10, 19}, ImageProtocol::Sixel, {10, 19}},
      // Plain xterm lists no sixel: no images, though the cell is known.
      {"xterm", {false, false, {}}, {6, 13}, ImageProtocol::None, {6, 13}},
      // Where the window's figures are 0 (a terminal behind ssh or a serial line), the reply.
      {"window unknown, reply known",
       {true, false, {6, 13}},
       {0, 0},
       ImageProtocol::Sixel,
       {6, 13}},
      // The window wins over the reply: it is read again after a resize or a font change.
      {"window and reply differ", {true, false, {6, 13}}, {12, 26}, ImageProtocol::Sixel, {12, 26}},
      // A window that knows only one side is taken as unknown, and the reply counts whole.
      {"window half known", {true, false, {10, 19}}, {6, 0}, ImageProtocol::Sixel, {10, 19}},
      {"nothing tells the cell", {true, false, {}}, {0, 0}, ImageProtocol::None, {0, 0}},
      {"kitty, nothing tells the cell", {false, true, {}}, {0, 0}, ImageProtocol::None, {0, 0}},
      // Figures no real font has.
      {"cell too small", {true, false, {}}, {3, 13}, ImageProtocol::None, {0, 0}},
      {"cell too large", {true, false, {}}, {6, 65}, ImageProtocol::None, {0, 0}},
      {"reply too large",
       {true, false, {INT16_MAX, INT16_MAX}},
       {0, 0},
       ImageProtocol::None,
       {0, 0}},
      {"smallest cell", {true, false, {}}, {4, 4}, ImageProtocol::Sixel, {4, 4}},
      {"largest cell", {false, true, {}}, {64, 64}, ImageProtocol::Kitty, {64, 64}},
  };
  for (const Case& c : cases) {
    const ImageSupport decided = DecideImageSupport(c.replies, c.fromWindow);
    EXPECT_STREQ(ProtocolName(decided.protocol), ProtocolName(c.protocol)) << c.name;
    EXPECT_EQ(CellText(decided.cell), CellText(c.cell)) << c.name;
  }
}

// The largest image: what the terminal said, xterm's default where it said nothing, and never
// beyond the pixel view's own cap, whatever it claims; kitty scales its picture itself.
TEST(ImageSupport, TheLargestImageTheTerminalShows) {
  struct Case {
    const char* name;
    bool kitty;
    PixelSize answered;
    PixelSize limit;
  };
  const Case cases[] = {
      {"no answer: xterm's default", false, {}, {1000, 1000}},
      {"xterm -ti vt340, raised", false, {2000, 2000}, {2000, 2000}},
      {"a small limit", false, {600, 480}, {600, 480}},
      {"only a width", false, {2000, 0}, {1000, 1000}},
      {"a claim beyond the cap", false, {INT16_MAX, INT16_MAX}, LargestPicture},
      {"kitty", true, {}, LargestPicture},
  };
  for (const Case& c : cases) {
    ImageReplies replies{!c.kitty, c.kitty, {8, 16}, c.answered};
    const ImageSupport decided = DecideImageSupport(replies, {});
    EXPECT_EQ(decided.limit, c.limit) << c.name;
  }
}

// After a resize the window's figures win where they are plausible; a window that gives none, or
// nonsense, leaves the cell found at start.
TEST(ImageSupport, TheCellAfterAResize) {
  const CellPixels atStart{9, 18};
  EXPECT_EQ(CellAfterResize(atStart, CellPixels{12, 24}), (CellPixels{12, 24}));
  EXPECT_EQ(CellAfterResize(atStart, CellPixels{0, 0}), atStart);
  EXPECT_EQ(CellAfterResize(atStart, CellPixels{12, 0}), atStart);
  EXPECT_EQ(CellAfterResize(atStart, CellPixels{2, 3}), atStart);
  EXPECT_EQ(CellAfterResize(CellPixels{}, CellPixels{0, 0}), CellPixels{});
}

}  // namespace
