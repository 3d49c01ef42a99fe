// The pixel view over a link of 9600 bytes a second, in sixel and in kitty: the whole demo runs on
// a pseudo-terminal read at that rate, its bytes taken as the terminal would (libsixel decoding the
// sixel images, libpng and zlib kitty's), and the picture looked at after every refresh that
// arrived. Each scene's picture must be complete within a few seconds of the scene's start, every
// pixel one the scene shows, and stay so: no piece of an earlier scene after that, however often
// the rows before it change. The demo runs in the child with its picture loader watched, so that
// the scenes' starts are known to the moment.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "images/PixelPlacement.h"
#include "platform/TerminalBackEnd.h"
#include "raster/VgaGlyphs.h"
#include "raster/VgaRaster.h"
#include "scenes/RawImage.h"
#include "sequencer/Demo.h"
#include "tests/support/BlockPicture.h"
#include "tests/support/KittyScreen.h"
#include "tests/support/Pty.h"
#include "tests/support/SixelOracle.h"
#include "tests/support/SixelScreen.h"

namespace {

constexpr std::string_view Da1Query = "\x1b[c";
constexpr std::string_view Menu = "Enter your choise:";
constexpr std::string_view FrameEnd = "\x1b[?2026l";
constexpr double LinkBytesPerSecond = 9600;
constexpr double ReadStepSeconds = 0.01;
// The bound held here, with room for a busy machine. Measured at this rate, each scene's picture
// is complete 0.2 to 2.2 s after the scene starts. When every cut refresh started again at the top
// instead of going on where the last one stopped, the rows that change often held the rest back:
// the guy took 2.8 s, the skull 3.0 s and the text 3.6 s.
constexpr double CompleteWithinSeconds = 3.0;

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// In the child: every picture file the demo opens, with the moment, one line each.
std::string openLog;
PictureFileAccess systemAccess;

int WatchedOpen(const char* path, int flags) {
  if (FILE* log = std::fopen(openLog.c_str(), "a")) {
    std::fprintf(log, "%.6f %s\n", Now(), path);
    std::fclose(log);
  }
  return systemAccess.open(path, flags);
}

int PlayWatched() {
  systemAccess = SystemPictureFileAccess();
  PictureFileAccess watched = systemAccess;
  watched.open = WatchedOpen;
  UsePictureFileAccess(watched);
  std::unique_ptr<TerminalBackEnd> terminal;
  try {
    terminal = OpenTerminalBackEnd(ColorChoice::Auto, ViewChoice::Auto, VgaGlyphs(8));
    OpenConsole(*terminal);
    RunDemo();
  } catch (const ProgramEnd& end) {
    return CloseConsole(end.status);
  }
  return 1;
}

// A scene: when it started and ended, and what a pixel of its picture may be: a pixel of one of
// its frames, or one of its colours.
struct Scene {
  const char* name;
  std::vector<std::string> frames;
  std::set<int16_t> colors;
  double startSeconds = 0;
  double endSeconds = 0;
};

struct Opened {
  double atSeconds;
  std::string name;
};

std::vector<Opened> ReadOpens(const std::string& path) {
  std::vector<Opened> opens;
  std::ifstream log(path);
  double at = 0;
  std::string name;
  while (log >> at >> name) opens.push_back(Opened{at, name});
  return opens;
}

double FirstOpen(const std::vector<Opened>& opens, const std::string& name) {
  for (const Opened& open : opens) {
    if (open.name == name) return open.atSeconds;
  }
  return -1;
}

double LastOpenBefore(const std::vector<Opened>& opens, const std::string& name, double before) {
  double last = -1;
  for (const Opened& open : opens) {
    if (open.name == name && open.atSeconds < before) last = open.atSeconds;
  }
  return last;
}

// The scenes in their order, their moments from the loader's opens: a frame scene starts with
// its first frame and ends with its last frame's pause; the box dance and the credits rain fill
// the time between.
std::vector<Scene> ScenesOf(const std::vector<Opened>& opens) {
  const double guy = FirstOpen(opens, "gubbe1.raw");
  const double skull = FirstOpen(opens, "skulle1.raw");
  const double text = FirstOpen(opens, "text1.raw");
  const double guyEnd = LastOpenBefore(opens, "gubbe3.raw", skull) + 0.5;
  const double skullEnd = LastOpenBefore(opens, "skulle4.raw", text) + 0.3;
  const double textEnd = LastOpenBefore(opens, "text3.raw", 1e300) + 0.5;
  return {
      {"guy", {"gubbe1.raw", "gubbe2.raw", "gubbe3.raw"}, {}, guy, guyEnd},
      {"box dance", {}, {0, 7, 8}, guyEnd, skull},
      {"skull", {"skulle1.raw", "skulle2.raw", "skulle3.raw", "skulle4.raw"}, {}, skull, skullEnd},
      {"credits rain", {}, {0, 4, 7, 8}, skullEnd, text},
      {"text", {"text1.raw", "text2.raw", "text3.raw"}, {}, text, textEnd},
  };
}

// The picture as the terminal shows it: its size in the terminal's pixels, the colour of each,
// and the VGA pixel each shows.
struct ShownPicture {
  int width = 0;
  int height = 0;
  std::function<int16_t(int x, int y)> colorAt;
  std::function<size_t(int x, int y)> vgaPixelOf;
};

struct Check {
  double atSeconds;
  std::vector<bool> shows;  // for each scene: every pixel is one the scene shows
};

std::vector<std::vector<uint8_t>> FramePixels(const Scene& scene) {
  std::vector<std::vector<uint8_t>> frames;
  for (const std::string& name : scene.frames) frames.push_back(BlockPicturePixels(name));
  return frames;
}

bool ShowsScene(const ShownPicture& picture, const Scene& scene,
                const std::vector<std::vector<uint8_t>>& frames) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const int16_t color = picture.colorAt(x, y);
      if (frames.empty()) {
        if (scene.colors.count(color) == 0) return false;
        continue;
      }
      const size_t vga = picture.vgaPixelOf(x, y);
      bool inAFrame = false;
      for (const std::vector<uint8_t>& frame : frames) inAFrame = inAFrame || frame[vga] == color;
      if (!inAFrame) return false;
    }
  }
  return true;
}

struct LinkCase {
  const char* name;
  std::string startAnswer;
  std::function<void(std::string_view)> write;
  ShownPicture picture;
  std::function<std::string()> error;
};

void RunOverTheLink(LinkCase& c) {
  openLog = "/tmp/quiet-rain-slow-link-" + std::to_string(getpid()) + "-" + c.name;
  std::remove(openLog.c_str());
  PtyOptions options;
  options.childMain = PlayWatched;
  PtyProcess pty(options);
  ASSERT_TRUE(pty.WaitForOutput(Da1Query, 5.0)) << "no questions: " << pty.Output();
  ASSERT_TRUE(pty.Send(c.startAnswer));
  ASSERT_TRUE(pty.WaitForOutput(Menu, 5.0)) << "no menu";
  ASSERT_TRUE(pty.Send("2"));

  std::vector<Scene> scenes = ScenesOf({});
  std::vector<std::vector<std::vector<uint8_t>>> frames;
  for (const Scene& scene : scenes) frames.push_back(FramePixels(scene));
  std::vector<Check> checks;
  size_t fed = 0;
  std::optional<int> status;
  const auto step = static_cast<size_t>(LinkBytesPerSecond * ReadStepSeconds);
  const double giveUp = Now() + 120;
  while (!status && Now() < giveUp) {
    pty.ReadAtMost(step);
    const std::string& output = pty.Output();
    const size_t end = output.rfind(FrameEnd);
    if (end != std::string::npos && end + FrameEnd.size() > fed) {
      c.write(std::string_view(output).substr(fed, end + FrameEnd.size() - fed));
      fed = end + FrameEnd.size();
      Check check{Now(), {}};
      for (size_t s = 0; s < scenes.size(); ++s) {
        check.shows.push_back(ShowsScene(c.picture, scenes[s], frames[s]));
      }
      checks.push_back(check);
    }
    const timespec pause{0, static_cast<long>(ReadStepSeconds * 1e9)};
    nanosleep(&pause, nullptr);
    status = pty.WaitForExit(0);
  }
  ASSERT_TRUE(status.has_value()) << "the demo did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  EXPECT_EQ(c.error(), "");

  const std::vector<Opened> opens = ReadOpens(openLog);
  std::remove(openLog.c_str());
  scenes = ScenesOf(opens);
  for (const Scene& scene : scenes) {
    ASSERT_GT(scene.startSeconds, 0) << scene.name << ": no start in the loader's log";
  }
  for (size_t s = 0; s < scenes.size(); ++s) {
    const Scene& scene = scenes[s];
    double completeAt = -1;
    int broken = 0;
    for (const Check& check : checks) {
      if (check.atSeconds < scene.startSeconds || check.atSeconds >= scene.endSeconds) continue;
      if (completeAt < 0 && check.shows[s]) completeAt = check.atSeconds;
      if (completeAt >= 0 && !check.shows[s]) ++broken;
    }
    ASSERT_GE(completeAt, 0) << c.name << ", " << scene.name << ": never complete";
    std::printf("%s, %s: complete %.2f s after its start\n", c.name, scene.name,
                completeAt - scene.startSeconds);
    EXPECT_LE(completeAt - scene.startSeconds, CompleteWithinSeconds)
        << c.name << ", " << scene.name;
    EXPECT_EQ(broken, 0) << c.name << ", " << scene.name
                         << ": pieces of another scene after it was complete";
  }
}

TEST(PixelViewSlowLink, EveryScenesPictureArrivesAndStaysWholeInSixel) {
  // 80 x 50 cells of 8 x 16: the picture 640 x 480 over 80 x 30 cells.
  const CellGrid grid{80, 50};
  const CellPixels cell{8, 16};
  const PixelPlacement placement = PlaceSixelPicture(grid, cell, DefaultSixelLimit);
  ASSERT_TRUE(PixelPictureLegible(placement));
  SixelScreen terminal({grid.columns, grid.rows}, cell);
  const std::vector<int16_t> columns = ScaleMap(placement.width, VgaWidth);
  const std::vector<int16_t> lines = ScaleMap(placement.height, VgaHeight);
  const int left = placement.columnOffset * cell.width + placement.left;
  const int top = placement.rowOffset * cell.height + placement.top;
  LinkCase c{"sixel",
             "\x1b[6;16;8t\x1b[?63;1;2;4;6;9;15;16;22;28c",
             [&](std::string_view bytes) { terminal.Write(bytes); },
             {placement.width, placement.height,
              [&](int x, int y) { return terminal.ColorAt(left + x, top + y); },
              [&](int x, int y) {
                return static_cast<size_t>(lines[static_cast<size_t>(y)]) * VgaWidth +
                       static_cast<size_t>(columns[static_cast<size_t>(x)]);
              }},
             [&] { return terminal.Error(); }};
  RunOverTheLink(c);
}

TEST(PixelViewSlowLink, EveryScenesPictureArrivesAndStaysWholeInKitty) {
  KittyScreen terminal;
  LinkCase c{
      "kitty",
      "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;c",
      [&](std::string_view bytes) { terminal.Write(bytes); },
      {VgaWidth, VgaHeight, [&](int x, int y) { return terminal.ColorAt(x, y); },
       [](int x, int y) { return static_cast<size_t>(y) * VgaWidth + static_cast<size_t>(x); }},
      [&] { return terminal.Error(); }};
  RunOverTheLink(c);
}

}  // namespace
