// The demo on a real Linux console: Debian's kernel booted under QEMU with its standard VGA, the
// demo started on the first virtual console with TERM=linux, "2" typed at the menu through the
// monitor, and the screen as the VGA shows it compared cell by cell with the pictures in the
// VGA's colours during the guy, the skull and the text card, in the 80 x 50 text mode (the full
// view), the 80 x 25 text mode and the framebuffer console at 1024 x 768, 128 x 48 cells (the
// half-block view in both). The console shows only eight backgrounds, so every bright colour
// must reach it as a foreground.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pc/Vga.h"
#include "terminal/View.h"
#include "tests/support/ConsoleMachine.h"
#include "tests/support/ScreenText.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ConsoleCase {
  const char* name;
  const char* kernelVga;  // the kernel's vga= argument; empty for the BIOS's 80 x 25
  TerminalSize size;      // the console's cells
  int16_t cellWidth;      // in pixels of the screen
  int16_t cellHeight;
  View view;  // the view of the pictures that the console's size gives
};

void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

const ConsoleCase Consoles[] = {
    {"TextMode80x50", "0x0f01", {80, 50}, 9, 8, View::Full},
    {"TextMode80x25", "", {80, 25}, 9, 16, View::HalfBlock},
    {"Framebuffer1024x768", "0x317", {128, 48}, 8, 16, View::HalfBlock},
};

struct Picture {
  std::string name;
  std::vector<uint8_t> attributes;  // 4000, one a cell of the 50-row mode
};

// A scene, its frames, and when after the "2" its screens are taken: in its middle, seconds from
// its start and from its end (the guy from 0 s, the skull from 20.5 s, the text from 40.5 s; each
// lasts about 10 s).
struct Scene {
  const char* name;
  std::vector<const char*> frames;
  double atSeconds;
};

const Scene Scenes[] = {
    {"guy", {"gubbe1.raw", "gubbe2.raw", "gubbe3.raw"}, 4.0},
    {"skull", {"skulle1.raw", "skulle2.raw", "skulle3.raw", "skulle4.raw"}, 24.5},
    {"text card", {"text1.raw", "text2.raw", "text3.raw"}, 44.5},
};

// A screen is taken up to this often in a scene, a second apart, until one shows a whole frame:
// one taken while the console draws a new frame holds parts of two.
constexpr int ScreensAScene = 3;

Picture LoadPicture(const std::string& name) {
  std::ifstream file(PicturesDirectory() + "/" + name, std::ios::binary);
  Picture picture{name, {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}};
  picture.attributes.resize(MaxScreenCells);
  return picture;
}

struct Count {
  int right = 0;
  int total = 0;
};

// One screen against one frame. In the full view every cell; in the half-block view every
// half-cell, in three groups: cells with at most one bright half, cells of one bright colour,
// and cells of two different bright colours, of which one can only show dim.
struct Comparison {
  std::string frame;
  Count cells;
  Count atMostOneBright;
  Count oneBrightColour;
  Count twoBrightColours;

  int Right() const {
    return cells.right + atMostOneBright.right + oneBrightColour.right + twoBrightColours.right;
  }
  bool Whole(View view) const {
    if (view == View::Full) {
      return cells.right >= 3990;
    }
    return atMostOneBright.right == atMostOneBright.total &&
           oneBrightColour.right == oneBrightColour.total &&
           2 * twoBrightColours.right == twoBrightColours.total;
  }
};

// Whether every pixel of the rectangle shows VGA colour `vga`.
bool RectangleShows(const ScreenImage& screen, int x, int y, int width, int height, uint8_t vga) {
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      if (!ShowsVgaColor(screen.At(column, row), vga)) {
        return false;
      }
    }
  }
  return true;
}

Comparison Compare(const ScreenImage& screen, const ConsoleCase& console, const Picture& picture) {
  const Layout layout = LayoutFor(BlockRows, console.size);
  Comparison result{picture.name, {}, {}, {}, {}};
  const int width = console.cellWidth;
  const int height = console.cellHeight;
  for (int row = 0; row < layout.rowsShown; ++row) {
    const int y = (layout.rowOffset + row) * height;
    for (int column = 0; column < ScreenColumns; ++column) {
      const int x = (layout.columnOffset + column) * width;
      if (layout.view == View::Full) {
        const uint8_t color =
            picture.attributes[static_cast<size_t>(row * ScreenColumns + column)] & 15;
        ++result.cells.total;
        result.cells.right += RectangleShows(screen, x, y, width, height, color) ? 1 : 0;
        continue;
      }
      // The two halves, leaving out the rows about the middle where a font may end one half and
      // begin the other (the VGA's and the kernel's 8 x 16 fonts split after row 7 of 16).
      const int upperRow = 2 * (row + layout.firstRowShown);
      const uint8_t upper =
          picture.attributes[static_cast<size_t>(upperRow * ScreenColumns + column)] & 15;
      const uint8_t lower =
          picture.attributes[static_cast<size_t>((upperRow + 1) * ScreenColumns + column)] & 15;
      const int half = height / 2;
      const int right = (RectangleShows(screen, x, y, width, half - 2, upper) ? 1 : 0) +
                        (RectangleShows(screen, x, y + half + 1, width, half - 1, lower) ? 1 : 0);
      Count& group = upper < 8 || lower < 8 ? result.atMostOneBright
                     : upper == lower       ? result.oneBrightColour
                                            : result.twoBrightColours;
      group.total += 2;
      group.right += right;
    }
  }
  return result;
}

// The frame of the scene that the screen shows best.
Comparison Nearest(const ScreenImage& screen, const ConsoleCase& console,
                   const std::vector<Picture>& frames) {
  std::optional<Comparison> best;
  for (const Picture& frame : frames) {
    const Comparison comparison = Compare(screen, console, frame);
    if (!best || comparison.Right() > best->Right()) {
      best = comparison;
    }
  }
  return *best;
}

std::string Describe(const Comparison& c, View view) {
  char text[256];
  if (view == View::Full) {
    std::snprintf(text, sizeof text, "%s: %d of %d cells right", c.frame.c_str(), c.cells.right,
                  c.cells.total);
  } else {
    std::snprintf(text, sizeof text,
                  "%s: half-cells right: %d of %d where at most one half is bright, %d of %d in "
                  "cells of one bright colour, %d of %d in %d cells of two bright colours",
                  c.frame.c_str(), c.atMostOneBright.right, c.atMostOneBright.total,
                  c.oneBrightColour.right, c.oneBrightColour.total, c.twoBrightColours.right,
                  c.twoBrightColours.total, c.twoBrightColours.total / 2);
  }
  return text;
}

// Whether the menu's first line stands at the top left: far more lit pixels in the first
// character row than a cursor has.
bool MenuShown(const ScreenImage& screen) {
  int lit = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 200; ++x) {
      lit += ShowsVgaColor(screen.At(x, y), 0) ? 0 : 1;
    }
  }
  return lit > 100;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class LinuxConsole : public testing::TestWithParam<ConsoleCase> {};

}  // namespace

TEST_P(LinuxConsole, ThePicturesInTheVgaColours) {
  const ConsoleCase& console = GetParam();
  ASSERT_EQ(LayoutFor(BlockRows, console.size).view, console.view);
  ConsoleMachine machine(console.kernelVga);
  if (machine.CannotRunHere()) {
    GTEST_SKIP() << machine.Unavailable();
  }
  ASSERT_EQ(machine.Unavailable(), "");
  const Clock::time_point boot = Clock::now();
  ASSERT_TRUE(machine.WaitForSerial("quiet-rain: start", 180)) << machine.SerialLog();
  const double bootSeconds = SecondsSince(boot);
  std::optional<ScreenImage> screen;
  while (!(screen = machine.Screen()) || !MenuShown(*screen)) {
    ASSERT_LT(SecondsSince(boot), bootSeconds + 30) << "no menu on the console";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_EQ(screen->width, console.size.columns * console.cellWidth);
  ASSERT_EQ(screen->height, console.size.rows * console.cellHeight);
  ASSERT_TRUE(machine.Monitor("sendkey 2"));
  const Clock::time_point two = Clock::now();

  for (const Scene& scene : Scenes) {
    std::vector<Picture> frames;
    for (const char* name : scene.frames) frames.push_back(LoadPicture(name));
    std::this_thread::sleep_until(two + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(scene.atSeconds)));
    std::optional<Comparison> best;
    for (int k = 0; k < ScreensAScene && !(best && best->Whole(console.view)); ++k) {
      if (k > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
      screen = machine.Screen();
      ASSERT_TRUE(screen.has_value()) << "no screen from QEMU";
      const Comparison comparison = Nearest(*screen, console, frames);
      std::printf("%s, the %s at %.1f s: %s\n", console.name, scene.name, SecondsSince(two),
                  Describe(comparison, console.view).c_str());
      if (!best || comparison.Right() > best->Right()) best = comparison;
    }
    if (console.view == View::Full) {
      EXPECT_GE(best->cells.right, 3990) << scene.name << ": " << Describe(*best, console.view);
    } else {
      EXPECT_EQ(best->atMostOneBright.right, best->atMostOneBright.total) << scene.name;
      EXPECT_EQ(best->oneBrightColour.right, best->oneBrightColour.total) << scene.name;
      // Of two different bright halves one shows its colour and the other a dim one.
      EXPECT_EQ(2 * best->twoBrightColours.right, best->twoBrightColours.total) << scene.name;
    }
  }

  // A key ends the pictures and the demo, and the guest powers off.
  ASSERT_TRUE(machine.Monitor("sendkey spc"));
  EXPECT_TRUE(machine.WaitForSerial("quiet-rain: status", 30)) << machine.SerialLog();
  EXPECT_NE(machine.SerialLog().find("quiet-rain: status 0"), std::string::npos)
      << machine.SerialLog();
  EXPECT_TRUE(machine.WaitForExit(30));
  std::printf("%s: booted in %.1f s, the whole run %.1f s\n", console.name, bootSeconds,
              SecondsSince(boot));
}

INSTANTIATE_TEST_SUITE_P(Consoles, LinuxConsole, testing::ValuesIn(Consoles),
                         [](const auto& info) { return std::string(info.param.name); });
