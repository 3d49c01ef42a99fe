// Our terminal renderer against ncurses on the same frames. A whole simulated demo run is recorded
// as the sequence of screens that its display refreshes show; the sequence is then replayed
// through our renderer and through ncurses on the same 16-colour terminal type, 80 x 50, and the
// bytes each refresh writes are counted; our renderer also in its other tiers and views, and the
// 16-colour figures scene by scene beside ncurses; then the pixel view's bytes per refresh, scene
// by scene, in sixel and kitty terminals of several sizes, at the rate the pixel view keeps to.
//
//   build/bench/RendererBench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "images/PixelPace.h"
#include "pc/Cp437.h"
#include "pc/Vga.h"
#include "scenes/BoxDance.h"
#include "scenes/CreditsRain.h"
#include "scenes/FrameScenes.h"
#include "sequencer/Demo.h"
#include "sequencer/EndScreen.h"
#include "sequencer/StartMenu.h"
#include "simulation/SimulatedBackEnd.h"
#include "terminal/TerminalRenderer.h"
#ifdef QUIET_RAIN_HAVE_GLYPHS
#include "raster/VgaGlyphs.h"
#endif

#ifdef QUIET_RAIN_HAVE_NCURSES
#include <clocale>
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <term.h>
#undef columns
#undef lines
#endif

namespace {

std::vector<TextScreen> screens;
std::vector<double> screenSeconds;

void Record(double atSeconds, const TextScreen& screen) {
  screens.push_back(screen);
  screenSeconds.push_back(atSeconds);
}

void DemoRoutine() { RunDemo(); }

// The scenes of a run. The benchmark plays them itself, step by step in RunDemo's order, and notes
// at the start of each step how many refreshes have been recorded: the refreshes from there up to
// the next step's start are that scene's. A count rather than a virtual time, because the refresh
// that shows a scene's first frame can fall on the very instant at which the scene before it ended.
// The run is compared with RunDemo's screen for screen, so the marks cannot drift from the demo.
constexpr const char* SceneNames[] = {"menu",         "guy",  "box dance", "skull",
                                      "credits rain", "text", "end screen"};
constexpr size_t SceneCount = std::size(SceneNames);
std::vector<size_t> sceneStarts;

void StartScene() { sceneStarts.push_back(screens.size()); }

void MarkedDemoRoutine() {
  StartScene();
  StartMenu();
  StartScene();
  PrepareBlockScreen();
  GuyScene();
  StartScene();
  BoxDanceScene();
  StartScene();
  SkullScene();
  StartScene();
  CreditsRainScene();
  StartScene();
  TextScene();
  StartScene();
  EndScreen();
  EndProgram();
}

bool SameScreens(const std::vector<TextScreen>& a, const std::vector<TextScreen>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const TextScreen& x, const TextScreen& y) {
                      return x.rows == y.rows && x.cells == y.cells && x.printRow == y.printRow &&
                             x.printColumn == y.printColumn;
                    });
}

struct Figures {
  std::vector<size_t> bytes;  // per refresh
  size_t total = 0;
  double seconds = 0;
};

size_t Percentile(std::vector<size_t> values, double fraction) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1,
                                static_cast<size_t>(fraction * static_cast<double>(values.size())));
  return values[index];
}

void Print(const char* name, const Figures& figures) {
  std::printf("%-28s median %6zu  p95 %6zu  max %6zu  total %10zu bytes\n", name,
              Percentile(figures.bytes, 0.5), Percentile(figures.bytes, 0.95),
              Percentile(figures.bytes, 1.0), figures.total);
}

// Used by the ncurses comparison and the pixel view's figures, which a build may both leave out.
[[maybe_unused]] size_t SceneBytes(const Figures& figures, size_t scene) {
  const size_t end = scene + 1 < sceneStarts.size() ? sceneStarts[scene + 1] : figures.bytes.size();
  size_t sum = 0;
  for (size_t i = sceneStarts[scene]; i < end; ++i) sum += figures.bytes[i];
  return sum;
}

#ifdef QUIET_RAIN_HAVE_NCURSES

// Each scene's bytes, ours and ncurses', and the largest of the scenes' ratios.
void PrintScenes(const Figures& ours, const Figures& theirs) {
  std::printf("\nbytes per scene, 16 colours, 80 x 50:\n%-14s %9s %10s %10s %8s %8s\n", "scene",
              "refreshes", "ours", "ncurses", "ratio", "largest");
  double worst = 0;
  for (size_t scene = 0; scene < SceneCount; ++scene) {
    const size_t end = scene + 1 < SceneCount ? sceneStarts[scene + 1] : ours.bytes.size();
    const size_t mine = SceneBytes(ours, scene);
    const size_t yardstick = SceneBytes(theirs, scene);
    const double ratio =
        static_cast<double>(mine) / static_cast<double>(std::max<size_t>(yardstick, 1));
    worst = std::max(worst, ratio);
    const size_t largest =
        *std::max_element(ours.bytes.begin() + static_cast<std::ptrdiff_t>(sceneStarts[scene]),
                          ours.bytes.begin() + static_cast<std::ptrdiff_t>(end));
    std::printf("%-14s %9zu %10zu %10zu %8.3f %8zu\n", SceneNames[scene], end - sceneStarts[scene],
                mine, yardstick, ratio, largest);
  }
  std::printf("largest scene ratio ours / ncurses: %.3f\n", worst);
}

#endif

// With `paced`, the pixel view keeps to its rate as the terminal back end holds it to: a screen
// that comes while the rate allows none is left out (0 bytes), as the back end leaves it out.
Figures Replay(TerminalRenderer& renderer, bool paced = false) {
  Figures figures;
  PixelPace pace;
  for (size_t k = 0; k < screens.size(); ++k) {
    const TextScreen& screen = screens[k];
    const double rate = paced ? PixelViewRate(renderer.PixelPicturePixels()) : 0.0;
    if (!PixelPaceAllows(pace, rate, screenSeconds[k])) {
      figures.bytes.push_back(0);
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string_view bytes = renderer.Refresh(screen);
    figures.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.bytes.push_back(bytes.size());
    figures.total += bytes.size();
    if (paced) {
      pace = AfterPixelRefresh(pace, PixelViewRate(renderer.PixelPicturePixels()), screenSeconds[k],
                               bytes.size());
    }
  }
  figures.total += renderer.Close().size();
  return figures;
}

Figures RunOurs(ColorMode mode, TerminalSize size) {
  TerminalRenderer renderer(mode, size);
  return Replay(renderer);
}

#ifdef QUIET_RAIN_HAVE_GLYPHS

// The pixel view on a terminal of `size` cells of `cell` pixels that shows images in `protocol`.
Figures RunPixels(ImageProtocol protocol, TerminalSize size, CellPixels cell) {
  TerminalRenderer renderer(ColorMode::TrueColor, size, ViewChoice::Pixel);
  renderer.SetImages(ImageSupport{protocol, cell}, VgaGlyphs(8));
  return Replay(renderer, true);
}

// Each scene's bytes per refresh in the pixel view, and the time a refresh takes.
void PrintPixelScenes(const char* name, const Figures& figures) {
  std::printf(
      "\npixel view, %s: %zu bytes in all, %.1f microseconds per refresh\n%-14s %9s %10s "
      "%8s %8s %8s\n",
      name, figures.total,
      1e6 * figures.seconds / static_cast<double>(std::max<size_t>(screens.size(), 1)), "scene",
      "refreshes", "bytes", "median", "p95", "largest");
  for (size_t scene = 0; scene < SceneCount; ++scene) {
    const size_t end = scene + 1 < SceneCount ? sceneStarts[scene + 1] : figures.bytes.size();
    const std::vector<size_t> refreshes(
        figures.bytes.begin() + static_cast<std::ptrdiff_t>(sceneStarts[scene]),
        figures.bytes.begin() + static_cast<std::ptrdiff_t>(end));
    std::printf("%-14s %9zu %10zu %8zu %8zu %8zu\n", SceneNames[scene], refreshes.size(),
                SceneBytes(figures, scene), Percentile(refreshes, 0.5), Percentile(refreshes, 0.95),
                Percentile(refreshes, 1.0));
  }
}

#endif

#ifdef QUIET_RAIN_HAVE_NCURSES

// ncurses gets the same cells as our renderer draws them: a blank or a full block as a space on
// the colour it shows, every other character as its Unicode glyph; blinking cells blink.
Figures RunNcurses(const char** terminalName) {
  Figures figures;
  std::setlocale(LC_ALL, "C.UTF-8");
  setenv("LINES", "50", 1);
  setenv("COLUMNS", "80", 1);
  use_env(TRUE);
  FILE* out = std::tmpfile();
  FILE* in = std::fopen("/dev/null", "r");
  const char* name = "xterm-16color";
  int status = 0;
  if (setupterm(name, fileno(out), &status) != OK) {
    name = "xterm-256color";  // the same codes for the 16 colours: ESC[30-37m, ESC[90-97m
  }
  *terminalName = name;
  SCREEN* screen = newterm(name, out, in);
  if (screen == nullptr) {
    std::fprintf(stderr, "ncurses cannot open terminal type %s\n", name);
    std::exit(1);
  }
  set_term(screen);
  start_color();
  curs_set(0);
  // Pair 1 + ink * 16 + paper for every VGA ink and paper.
  for (int ink = 0; ink < 16; ++ink) {
    for (int paper = 0; paper < 16; ++paper) {
      const int pair = 1 + ink * 16 + paper;
      if (pair < COLOR_PAIRS) {
        init_pair(static_cast<short>(pair),
                  static_cast<short>(AnsiColorOf(static_cast<uint8_t>(ink))),
                  static_cast<short>(AnsiColorOf(static_cast<uint8_t>(paper))));
      }
    }
  }
  fflush(out);
  off_t previous = lseek(fileno(out), 0, SEEK_END);
  figures.total = static_cast<size_t>(previous);
  for (const TextScreen& shown : screens) {
    for (int row = 0; row < 50; ++row) {
      for (int column = 0; column < 80; ++column) {
        wchar_t glyph[2] = {L' ', 0};
        int ink = 7;
        int paper = 0;
        attr_t attributes = A_NORMAL;
        if (row < shown.rows) {
          const ScreenCell cell = shown.cells[static_cast<size_t>(row * 80 + column)];
          ink = cell.attribute & 15;
          paper = (cell.attribute >> 4) & 7;
          const char32_t unicode = Cp437ToUnicode(cell.character);
          const bool blink = (cell.attribute & 0x80) != 0;
          if (cell.character == FullBlockCharacter && !blink) {
            paper = ink;
          } else if (unicode != U' ' && unicode != U'\u00A0' && ink != paper) {
            glyph[0] = static_cast<wchar_t>(unicode);
            attributes = blink ? A_BLINK : A_NORMAL;
          }
        }
        cchar_t character;
        const int pair = 1 + (glyph[0] == L' ' ? 7 : ink) * 16 + paper;
        setcchar(&character, glyph, attributes, static_cast<short>(pair), nullptr);
        mvadd_wch(row, column, &character);
      }
    }
    refresh();
    fflush(out);
    const off_t now = lseek(fileno(out), 0, SEEK_END);
    figures.bytes.push_back(static_cast<size_t>(now - previous));
    figures.total += static_cast<size_t>(now - previous);
    previous = now;
  }
  endwin();
  fflush(out);
  figures.total += static_cast<size_t>(lseek(fileno(out), 0, SEEK_END) - previous);
  delscreen(screen);
  std::fclose(out);
  std::fclose(in);
  return figures;
}

#endif

}  // namespace

int main() {
  if (chdir(QUIET_RAIN_BUILD_DIR "/pictures") != 0) {
    std::fprintf(stderr, "no pictures in %s/pictures: build them first\n", QUIET_RAIN_BUILD_DIR);
    return 1;
  }
  SimulationScript script;
  script.terminalSize = {80, 50};
  script.colorMode = ColorMode::Ansi16;
  script.input.push_back(SimulatedInput{0.5, "2"});  // the start menu's choice: the pictures
  script.onRefresh = Record;
  const SimulationRecord record = RunSimulated(script, DemoRoutine);
  const std::vector<TextScreen> demoScreens = std::move(screens);
  screens.clear();
  RunSimulated(script, MarkedDemoRoutine);
  if (!SameScreens(screens, demoScreens) || sceneStarts.size() != SceneCount) {
    std::fprintf(stderr, "the run scene by scene shows other screens than RunDemo's run\n");
    return 1;
  }
  int blockScreens = 0;
  for (const TextScreen& screen : screens) {
    blockScreens += screen.rows == BlockRows ? 1 : 0;
  }
  std::printf(
      "demo run: %zu refreshes (%d of the 50-row mode), %d presentations, exit status %d\n\n",
      screens.size(), blockScreens, record.presentations, record.exitStatus.value_or(0));

  const Figures ours = RunOurs(ColorMode::Ansi16, {80, 50});
  const Figures palette256 = RunOurs(ColorMode::Indexed256, {80, 50});
  Print("ours, 16 colours, 80 x 50", ours);
  Print("ours, 256 colours, 80 x 50", palette256);
  Print("ours, 24-bit, 80 x 50", RunOurs(ColorMode::TrueColor, {80, 50}));
  Print("ours, 16 colours, 80 x 24", RunOurs(ColorMode::Ansi16, {80, 24}));
  Print("ours, 256 colours, 80 x 24", RunOurs(ColorMode::Indexed256, {80, 24}));
  const Figures wide = RunOurs(ColorMode::Ansi16, {160, 50});
  Print("ours, 16 colours, 160 x 50", wide);
  Print("ours, 24-bit, 160 x 50", RunOurs(ColorMode::TrueColor, {160, 50}));
  std::printf("256 colours / 16 colours, whole run: %.3f; median refresh: %.3f\n",
              static_cast<double>(palette256.total) / static_cast<double>(ours.total),
              static_cast<double>(Percentile(palette256.bytes, 0.5)) /
                  static_cast<double>(std::max<size_t>(Percentile(ours.bytes, 0.5), 1)));
  std::printf("wide view / full view, 16 colours, whole run: %.3f; median refresh: %.3f\n",
              static_cast<double>(wide.total) / static_cast<double>(ours.total),
              static_cast<double>(Percentile(wide.bytes, 0.5)) /
                  static_cast<double>(std::max<size_t>(Percentile(ours.bytes, 0.5), 1)));
#ifdef QUIET_RAIN_HAVE_NCURSES
  const char* terminalName = "";
  const Figures theirs = RunNcurses(&terminalName);
  char label[64];
  std::snprintf(label, sizeof label, "ncurses, %s", terminalName);
  Print(label, theirs);
  std::printf(
      "\nours / ncurses, whole run: %.3f\n",
      static_cast<double>(ours.total) / static_cast<double>(std::max<size_t>(theirs.total, 1)));
  PrintScenes(ours, theirs);
#else
  std::printf("ncurses: not found at build time\n");
#endif
  std::printf("our time per refresh: %.2f microseconds on average\n",
              1e6 * ours.seconds / static_cast<double>(std::max<size_t>(screens.size(), 1)));
#ifdef QUIET_RAIN_HAVE_GLYPHS
  PrintPixelScenes("sixel, 100 x 31 cells of 8 x 16 (640 x 480)",
                   RunPixels(ImageProtocol::Sixel, {100, 31}, {8, 16}));
  PrintPixelScenes("sixel, 80 x 50 cells of 6 x 13 (480 x 360)",
                   RunPixels(ImageProtocol::Sixel, {80, 50}, {6, 13}));
  PrintPixelScenes("sixel, 160 x 60 cells of 8 x 16 (1258 x 944)",
                   RunPixels(ImageProtocol::Sixel, {160, 60}, {8, 16}));
  PrintPixelScenes("kitty, 80 x 50 cells of 9 x 18 (80 x 30 cells)",
                   RunPixels(ImageProtocol::Kitty, {80, 50}, {9, 18}));
#else
  std::printf("pixel view: no built-in glyphs in this build\n");
#endif
  return 0;
}
