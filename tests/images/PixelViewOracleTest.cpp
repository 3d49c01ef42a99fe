// The pixel view over whole demo runs, seen through a sixel terminal whose images libsixel
// decodes: after every refresh that shows the whole screen, each pixel of the picture is the VGA
// pixel under it, scaled, and nothing else stands on the terminal's screen; after the end, nothing
// at all. The refreshes send only the rows that changed, so this holds them to a full redraw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "images/PixelPlacement.h"
#include "raster/VgaGlyphs.h"
#include "raster/VgaRaster.h"
#include "sequencer/Demo.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Simulate.h"
#include "tests/support/SixelOracle.h"
#include "tests/support/SixelScreen.h"

namespace {

struct PixelCase {
  const char* name;
  TerminalSize size;
  CellPixels cell;
  std::vector<std::pair<double, TerminalSize>> resizes;
  size_t budgetBytes;
  ViewChoice view;
};

TerminalSize SizeAt(const PixelCase& c, double seconds) {
  TerminalSize size = c.size;
  for (const auto& [at, resized] : c.resizes) {
    if (at <= seconds) size = resized;
  }
  return size;
}

// The pixels of the terminal's screen that differ from the screen as the pixel view shows it
// there: the picture scaled from the VGA's pixels, black in the rest of the cells it covers,
// nothing drawn around them.
int WrongPixels(const SixelScreen& terminal, const TextScreen& screen, PixelPlacement placement,
                CellPixels cell, double seconds) {
  std::vector<uint8_t> vga(VgaPixels);
  RasterizeScreen(screen, VgaGlyphs(8), BlinkVisibleAt(seconds), vga);
  const std::vector<int16_t> columns = ScaleMap(placement.width, VgaWidth);
  const std::vector<int16_t> lines = ScaleMap(placement.height, VgaHeight);
  const int coverLeft = placement.columnOffset * cell.width;
  const int coverTop = placement.rowOffset * cell.height;
  const int coverRight = coverLeft + placement.columns * cell.width;
  const int coverBottom = coverTop + placement.rows * cell.height;
  const int left = coverLeft + placement.left;
  const int top = coverTop + placement.top;
  int wrong = 0;
  for (int y = 0; y < terminal.Height(); ++y) {
    for (int x = 0; x < terminal.Width(); ++x) {
      const bool inside =
          x >= left && x < left + placement.width && y >= top && y < top + placement.height;
      const bool covered = x >= coverLeft && x < coverRight && y >= coverTop && y < coverBottom;
      int16_t expected = covered ? 0 : UnsetPixel;
      if (inside) {
        expected = vga[static_cast<size_t>(lines[static_cast<size_t>(y - top)]) * VgaWidth +
                       static_cast<size_t>(columns[static_cast<size_t>(x - left)])];
      }
      wrong += terminal.ColorAt(x, y) != expected ? 1 : 0;
    }
  }
  return wrong;
}

void RunCase(const PixelCase& c) {
  SixelScreen terminal(c.size, c.cell);
  TerminalSize shownSize = c.size;
  int checked = 0;
  int wrongRefreshes = 0;
  size_t bytes = 0;
  SimulationScript script;
  script.terminalSize = c.size;
  script.resizes = c.resizes;
  script.refreshBudgetBytes = c.budgetBytes;
  script.viewChoice = c.view;
  script.images = ImageSupport{ImageProtocol::Sixel, c.cell};
  script.pixelGlyphs = VgaGlyphs(8);
  script.input.push_back(SimulatedInput{0.5, "2"});
  script.onOutput = [&](double at, std::string_view written) {
    if (SizeAt(c, at) != shownSize) {
      shownSize = SizeAt(c, at);
      terminal.Resize(shownSize);
    }
    terminal.Write(written);
    bytes += written.size();
  };
  script.onRefresh = [&](double at, const TextScreen& screen) {
    const PixelPlacement placement =
        PlaceSixelPicture({shownSize.columns, shownSize.rows}, c.cell, LargestPicture);
    const bool pixelView = placement.fits && TerminalFitsBlockMode(shownSize) &&
                           (c.view == ViewChoice::Pixel || PixelPictureLegible(placement));
    if (screen.rows != BlockRows || !pixelView) return;
    ++checked;
    const int wrong = WrongPixels(terminal, screen, placement, c.cell, at);
    if (wrong > 0 && ++wrongRefreshes <= 3) {
      ADD_FAILURE() << c.name << ": " << wrong << " pixels wrong at " << at << " s";
    }
  };
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(PicturesDirectory().c_str()), 0) << PicturesDirectory();
  const SimulationRecord record = Simulate(script, [] { RunDemo(); });
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(record.exitStatus.value_or(-1), 0) << c.name;
  EXPECT_EQ(terminal.Error(), "") << c.name;
  EXPECT_EQ(wrongRefreshes, 0) << c.name << ": of " << checked;
  EXPECT_GT(checked, 300) << c.name;
  int left = 0;
  for (int y = 0; y < terminal.Height(); ++y) {
    for (int x = 0; x < terminal.Width(); ++x) left += terminal.ColorAt(x, y) != UnsetPixel;
  }
  EXPECT_EQ(left, 0) << c.name << ": pixels left on the screen after the end";
  std::printf("%s: %d refreshes checked, %d images, %zu bytes\n", c.name, checked,
              terminal.ImagesDrawn(), bytes);
}

}  // namespace

// 8 x 16 cells give the VGA's 640 x 480 exactly; the resizes go through a picture too small to be
// legible (the full view then), the notice, a larger one and back, so each scene meets the pixel
// view laid out anew.
TEST(PixelViewOracle, WholeDemoAsTheVgaShowedIt) {
  RunCase({"8 x 16 cells, resizes",
           {100, 31},
           {8, 16},
           {{15.0, {80, 23}}, {25.0, {60, 20}}, {27.0, {160, 60}}, {35.0, {100, 31}}},
           std::numeric_limits<size_t>::max(),
           ViewChoice::Auto});
}

// xterm's 6 x 13 cells shrink the picture to 480 x 360, which no row or column of cells
// divides, so it is shown only when asked for by name; a slow terminal's budget cuts the
// refreshes, each going on where the last stopped.
TEST(PixelViewOracle, WholeDemoScaledDownWithinABudget) {
  RunCase({"6 x 13 cells, 4000-byte budget", {80, 50}, {6, 13}, {}, 4000, ViewChoice::Pixel});
}
