// Frames per second of the box dance on the real terminal: the terminal back end with a counter in
// its observe hook, the block screen prepared, one whole run of the scene, then the figures on
// standard output once the terminal is given back. It needs a terminal (run it in one, or under
// tmux or `script -qc`); a key ends it early, and the figures cover the frames shown until then.
//
//   build/bench/BoxDanceBench
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "platform/TerminalBackEnd.h"
#include "scenes/BoxDance.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

std::vector<SteadyClock::time_point> presentedAt;

// Notes the moment of every presentation; the run is real, so nothing is scripted.
class PresentationClock final : public ConsoleProbe {
 public:
  void OnCall() override {}
  void OnEvent(const ConsoleEvent& event) override {
    if (event.kind == ConsoleEventKind::Present) {
      presentedAt.push_back(SteadyClock::now());
    }
  }
  std::optional<float> ScriptedRandomUnit() override { return std::nullopt; }
};

double SecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

int main() {
  int status = 0;
  size_t preparedPresentations = 0;
  size_t refreshes = 0;
  size_t refreshBytes = 0;
  std::unique_ptr<TerminalBackEnd> terminal;
  PresentationClock probe;
  try {
    terminal = OpenTerminalBackEnd();
    OpenConsole(*terminal, &probe);
    PrepareBlockScreen();
    preparedPresentations = presentedAt.size();
    BoxDanceScene();
    status = CloseConsole(0);
  } catch (const ProgramEnd& end) {
    status = CloseConsole(end.status);
  }
  if (terminal) {
    refreshes = terminal->Refreshes();
    refreshBytes = terminal->RefreshBytes();
  }
  // The first frame of the dance is the reference; every later one is a frame of the scene's pace.
  if (presentedAt.size() < preparedPresentations + 2) {
    std::printf("box dance: too few frames to measure (%zu)\n",
                presentedAt.size() - preparedPresentations);
    return status;
  }
  const size_t frames = presentedAt.size() - preparedPresentations;
  const double sceneSeconds =
      SecondsBetween(presentedAt[preparedPresentations], presentedAt.back());
  double longestGapSeconds = 0;
  for (size_t i = preparedPresentations + 1; i < presentedAt.size(); ++i) {
    const double gapSeconds = SecondsBetween(presentedAt[i - 1], presentedAt[i]);
    longestGapSeconds = gapSeconds > longestGapSeconds ? gapSeconds : longestGapSeconds;
  }
  std::printf("box dance on the terminal: %zu frames in %.3f s, %.1f frames per second\n", frames,
              sceneSeconds, static_cast<double>(frames - 1) / sceneSeconds);
  std::printf("longest time between two frames: %.1f ms\n", longestGapSeconds * 1000.0);
  std::printf(
      "display refreshes: %zu, %.0f bytes each on average\n", refreshes,
      refreshes > 0 ? static_cast<double>(refreshBytes) / static_cast<double>(refreshes) : 0.0);
  return status;
}
