// The pixel view over a link of 9600 bytes a second, in sixel and in kitty: the whole demo runs on
// a pseudo-terminal read at that rate, its bytes taken as the terminal would (libsixel decoding the
// sixel images, libpng and zlib kitty's), and the picture looked at after every refresh that
// arrived. Each scene's picture must be complete within a few seconds of the scene's start, every
// pixel one the scene shows, and stay so: no piece of an earlier scene after that, however often
// the rows before it change. The demo runs in the child with its picture loader watched, so that
// the scenes' starts are known to the moment.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "images/PixelPlacement.h"
#include "raster/VgaGlyphs.h"
#include "raster/VgaRaster.h"
#include "tests/support/BlockPicture.h"
#include "tests/support/KittyScreen.h"
#include "tests/support/Pty.h"
#include "tests/support/SixelOracle.h"
#include "tests/support/SixelScreen.h"
#include "tests/support/WatchedDemo.h"

namespace {

constexpr std::string_view Da1Query = "\x1b[c";
constexpr std::string_view Menu = "Enter your choise:";
constexpr std::string_view FrameEnd = "\x1b[?2026l";
constexpr double LinkBytesPerSecond = 9600;
constexpr double ReadStepSeconds = 0.01;
// The bound held here, with room for a busy machine. Measured at this rate, each scene's picture
// is complete 0.1 to 1.9 s after the scene starts, the guy's the last (his first picture is some
// 16 KB in sixel and kitty alike). When every cut refresh started again at the top instead of
// going on where the last one stopped, the rows that change often held the rest back: the guy
// took 2.8 s, the skull 3.0 s and the text 3.6 s; when a sweep that ended within a refresh went
// on with the top rows in the same refresh, the guy took up to 2.0 s.
constexpr double CompleteWithinSeconds = 2.5;

// A scene: when it started and ended, and what a pixel of its picture may be: a pixel of one of
// its frames, or one of its colours.
struct Scene {
  const char* name;
  std::vector<std::string> frames;
  std::set<int16_t> colors;
  double startSeconds = 0;
  double endSeconds = 0;
};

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
  const std::string openLog =
      "/tmp/quiet-rain-slow-link-" + std::to_string(getpid()) + "-" + c.name;
  std::remove(openLog.c_str());
  PtyOptions options;
  options.childMain = [openLog] { return PlayWatched(openLog, ViewChoice::Auto, VgaGlyphs(8)); };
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
  // The link's pace is kept by the clock, so that the time the checks take is not taken from it.
  const double linkStart = MonotonicNow();
  size_t read = 0;
  const double giveUp = MonotonicNow() + 120;
  while (!status && MonotonicNow() < giveUp) {
    // A link that had nothing to carry banks no time for later.
    const auto due = static_cast<size_t>((MonotonicNow() - linkStart) * LinkBytesPerSecond);
    const size_t asked = due > read ? due - read : 0;
    const size_t got = pty.ReadAtMost(asked);
    read = got < asked ? due : read + got;
    const std::string& output = pty.Output();
    const size_t end = output.rfind(FrameEnd);
    if (end != std::string::npos && end + FrameEnd.size() > fed) {
      c.write(std::string_view(output).substr(fed, end + FrameEnd.size() - fed));
      fed = end + FrameEnd.size();
      Check check{MonotonicNow(), {}};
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
