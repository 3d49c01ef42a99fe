// The demo on terminals that show images, over a pseudo-terminal. A sixel terminal says so in its
// DA1 reply (attribute 4) and gives its cells as 8 x 16 pixels: the guy then arrives as sixel
// images, and libsixel's reading of them gives every cell of his picture in its exact VGA colour.
// In kitty, a deadly signal takes the images off the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "images/PixelPlacement.h"
#include "raster/VgaRaster.h"
#include "tests/support/BlockPicture.h"
#include "tests/support/Pty.h"
#include "tests/support/SixelOracle.h"
#include "tests/support/SixelScreen.h"

namespace {

constexpr std::string_view Da1Query = "\x1b[c";
constexpr std::string_view Menu = "Enter your choise:";
constexpr std::string_view SixelImage = "\x1bP0;1;0q";
constexpr std::string_view FrameEnd = "\x1b[?2026l";
// A VT340-like terminal: sixel graphics in its attributes, the cell size asked for by ESC [ 16 t.
constexpr char SixelTerminalAnswer[] = "\x1b[6;16;8t\x1b[?63;1;2;4;6;9;15;16;22;28c";
// kitty: its graphics answered, cells of 9 x 18.
constexpr char KittyAnswer[] = "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;c";
constexpr std::string_view KittyDeletion = "\x1b_Ga=d,d=A,q=2\x1b\\";
constexpr double WaitSeconds = 5.0;

// The pixels of the picture on `terminal` that differ from picture file `name`, scaled.
int WrongPixels(const SixelScreen& terminal, PixelPlacement placement, CellPixels cell,
                const std::string& name) {
  const std::vector<uint8_t> vga = BlockPicturePixels(name);
  if (vga.empty()) return -1;
  const std::vector<int16_t> columns = ScaleMap(placement.width, VgaWidth);
  const std::vector<int16_t> lines = ScaleMap(placement.height, VgaHeight);
  int wrong = 0;
  for (int y = 0; y < placement.height; ++y) {
    for (int x = 0; x < placement.width; ++x) {
      const int16_t shown = terminal.ColorAt(placement.columnOffset * cell.width + x,
                                             placement.rowOffset * cell.height + y);
      const uint8_t expected = vga[static_cast<size_t>(lines[static_cast<size_t>(y)]) * VgaWidth +
                                   static_cast<size_t>(columns[static_cast<size_t>(x)])];
      wrong += shown != expected ? 1 : 0;
    }
  }
  return wrong;
}

}  // namespace

TEST(PixelViewEndToEnd, TheGuyArrivesAsSixelsInHisExactColours) {
  const TerminalSize size{80, 50};
  const CellPixels cell{8, 16};
  PtyOptions options;
  options.rows = size.rows;
  options.columns = size.columns;
  PtyProcess pty(options);
  ASSERT_TRUE(pty.WaitForOutput(Da1Query, WaitSeconds)) << "no questions: " << pty.Output();
  ASSERT_TRUE(pty.Send(SixelTerminalAnswer));
  ASSERT_TRUE(pty.WaitForOutput(Menu, WaitSeconds)) << "no menu";
  ASSERT_TRUE(pty.Send("2"));
  ASSERT_TRUE(pty.WaitForOutput(SixelImage, WaitSeconds)) << "no sixel image";
  // The guy comes within the first refreshes; each refresh that ended is read as the terminal
  // would, until one shows a frame of his whole, every pixel of it.
  const PixelPlacement placement =
      PlaceSixelPicture({size.columns, size.rows}, cell, DefaultSixelLimit);
  ASSERT_TRUE(placement.fits);
  EXPECT_EQ(placement.width, 640);
  EXPECT_EQ(placement.height, 480);
  std::vector<int> wrong;
  SixelScreen terminal(size, cell);
  size_t read = 0;
  const bool guyShown = pty.WaitFor(
      [&](const std::string& output) {
        const size_t end = output.rfind(FrameEnd);
        if (end == std::string::npos || end + FrameEnd.size() <= read) return false;
        terminal.Write(std::string_view(output).substr(read, end + FrameEnd.size() - read));
        read = end + FrameEnd.size();
        wrong.clear();
        for (const char* frame : {"gubbe1.raw", "gubbe2.raw", "gubbe3.raw"}) {
          wrong.push_back(WrongPixels(terminal, placement, cell, frame));
        }
        return *std::min_element(wrong.begin(), wrong.end()) == 0;
      },
      WaitSeconds);
  EXPECT_TRUE(guyShown) << "wrong pixels against each frame: " << wrong[0] << ", " << wrong[1]
                        << ", " << wrong[2];
  EXPECT_EQ(terminal.Error(), "");
  ASSERT_TRUE(pty.Send("x"));
  const std::optional<int> status = pty.WaitForExit(WaitSeconds);
  ASSERT_TRUE(status.has_value()) << "still running after the key";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  // After the end nothing of the picture is left: the clearing came before the normal screen.
  const std::string& output = pty.Output();
  const size_t leaving = output.rfind("\x1b[?1049l");
  ASSERT_NE(leaving, std::string::npos);
  EXPECT_NE(output.rfind("\x1b[2J", leaving), std::string::npos);
  EXPECT_GT(output.rfind("\x1b[2J", leaving), output.rfind(SixelImage));
}

// A deadly signal while kitty shows the picture: the restore from the handler deletes every image
// before it gives the normal screen back, and clears the alternate screen, which takes sixel
// images with it.
TEST(PixelViewEndToEnd, ASignalTakesTheImagesOff) {
  PtyOptions options;
  PtyProcess pty(options);
  ASSERT_TRUE(pty.WaitForOutput(Da1Query, WaitSeconds)) << "no questions: " << pty.Output();
  ASSERT_TRUE(pty.Send(KittyAnswer));
  ASSERT_TRUE(pty.WaitForOutput(Menu, WaitSeconds)) << "no menu";
  ASSERT_TRUE(pty.Send("2"));
  ASSERT_TRUE(pty.WaitForOutput("a=T,f=100", WaitSeconds)) << "no kitty picture";
  const size_t before = pty.Output().size();
  pty.Signal(SIGTERM);
  const std::optional<int> status = pty.WaitForExit(WaitSeconds);
  ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << DescribeStatus(*status);
  const std::string after = pty.Output().substr(before);
  const size_t deletion = after.rfind(KittyDeletion);
  const size_t leaving = after.rfind("\x1b[?1049l");
  ASSERT_NE(deletion, std::string::npos) << "no deletion after the signal";
  ASSERT_NE(leaving, std::string::npos);
  EXPECT_LT(deletion, leaving);
  EXPECT_LT(after.rfind("\x1b[2J", leaving), leaving);
  EXPECT_NE(after.rfind("\x1b[2J", leaving), std::string::npos);
}
