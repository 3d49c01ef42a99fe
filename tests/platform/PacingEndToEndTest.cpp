// Pacing on a pseudo-terminal: a terminal read at 9600 bytes a second is sent the newest screen
// whenever it has answered for the last one, so the demo's frames keep their own pace and the
// ones in between are skipped; a terminal that never answers is asked once and then written to
// as fast as it takes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "platform/TerminalBackEnd.h"
#include "tests/support/Pty.h"
#include "tools/VtermScreen.h"

namespace {

constexpr int Frames = 240;  // about 3.4 seconds at 70 refreshes a second

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Frame k paints the top ten rows in two colours of its own, cell by cell, so that each refresh
// rewrites 800 cells that no erase can stand in for (a few kilobytes, as a box dance frame); the
// last frame is known by its colours.
int16_t FrameColour(int k) { return static_cast<int16_t>(k % 15 + 1); }

void PaintFrame(int k) {
  for (int i = 1; i <= 800; ++i) {
    CellBuffer[static_cast<size_t>(i)] = i % 2 == 1 ? FrameColour(k) : FrameColour(k + 7);
  }
}

// In the child: the frames presented one after another as a block scene presents them, then a
// still moment; what the back end did with the frames is written to `report` as "refreshes
// held-back seconds".
int PresentFrames(const std::string& report) {
  std::unique_ptr<TerminalBackEnd> terminal;
  try {
    terminal = OpenTerminalBackEnd(ColorChoice::Ansi16, ViewChoice::Full);
    OpenConsole(*terminal);
    PrepareBlockScreen();
    const double start = Now();
    for (int k = 0; k < Frames; ++k) {
      PaintFrame(k);
      PresentBuffer();
    }
    std::ofstream(report) << terminal->Refreshes() << ' ' << terminal->HeldBack() << ' '
                          << Now() - start << '\n';
    // A still second and a half, as between two scenes: the newest frame reaches the terminal.
    const double stillUntil = Now() + 1.5;
    while (Now() < stillUntil) {
      AwaitClockStep();
    }
    EndProgram();
  } catch (const ProgramEnd& end) {
    return CloseConsole(end.status);
  }
  return 1;
}

struct Figures {
  long refreshes = 0;
  long heldBack = 0;
  double seconds = 0;
};

Figures ReadFigures(const std::string& report) {
  Figures figures;
  std::ifstream(report) >> figures.refreshes >> figures.heldBack >> figures.seconds;
  return figures;
}

// The terminal's last picture is the newest frame, whole: its colour above, black below. It
// stands there until the end sets the 25-row mode back, cleared with the cursor shown.
void ExpectLastFrameShown(const PtyProcess& pty) {
  VtermScreen screen(50, 80);
  const std::string& output = pty.Output();
  screen.Feed(std::string_view(output).substr(0, output.rfind("\x1b[2J\x1b[?25h")));
  ASSERT_TRUE(screen.OnAlternateScreen());
  EXPECT_EQ(screen.At(1, 1).paper.vga, FrameColour(Frames - 1));
  EXPECT_EQ(screen.At(10, 79).paper.vga, FrameColour(Frames - 1));
  EXPECT_EQ(screen.At(11, 1).paper.vga, 0);
}

TEST(PacingEndToEnd, ASlowTerminalSeesTheNewestFramesAtTheDemosOwnPace) {
  PtyOptions options;
  const std::string report = "/tmp/quiet-rain-pacing-" + std::to_string(getpid());
  options.childMain = [report]() { return PresentFrames(report); };
  PtyProcess pty(options);
  // 96 bytes every 10 ms, 9600 bytes a second, for longer than the frames take; then the rest.
  const timespec step{0, 10'000'000};
  for (int k = 0; k < 600; ++k) {
    pty.ReadAtMost(96);
    nanosleep(&step, nullptr);
  }
  const std::optional<int> status = pty.WaitForExit(30.0);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  const Figures figures = ReadFigures(report);
  std::remove(report.c_str());
  // Unpaced, 240 refreshes of a few kilobytes take minutes at this rate, and the demo waits on
  // its writes; paced, it goes on at 70 frames a second and the terminal gets some of them.
  EXPECT_GT(figures.heldBack, 0);
  EXPECT_LT(figures.refreshes, Frames / 4) << "held back " << figures.heldBack;
  EXPECT_LT(figures.seconds, 2.0 * Frames / 70.0);
  ExpectLastFrameShown(pty);
}

TEST(PacingEndToEnd, ATerminalThatNeverAnswersIsAskedOnceThenWrittenToAtFullSpeed) {
  PtyOptions options;
  options.answerStatusRequests = false;
  const std::string report = "/tmp/quiet-rain-pacing-" + std::to_string(getpid()) + "-silent";
  options.childMain = [report]() { return PresentFrames(report); };
  PtyProcess pty(options);
  const std::optional<int> status = pty.WaitForExit(30.0);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  const Figures figures = ReadFigures(report);
  std::remove(report.c_str());
  size_t requests = 0;
  for (size_t at = pty.Output().find("\x1b[5n"); at != std::string::npos;
       at = pty.Output().find("\x1b[5n", at + 1)) {
    ++requests;
  }
  EXPECT_EQ(requests, 1u);
  // Held back while the one request was out, half a second of 70 refreshes at most, and while
  // the terminal had not yet taken the last refresh, which a reader on a busy machine may not:
  // still most frames reach it, where a terminal paced on answers that never come would get one.
  EXPECT_GT(figures.refreshes, Frames / 2) << "held back " << figures.heldBack;
  ExpectLastFrameShown(pty);
}

// A terminal that answers each request 15 ms after it came, a little more than a step of the
// refresh rhythm (1/70 s): every frame, and every piece of a frame cut to the budget, waits for
// the answer to the last. Each goes as soon as that answer has come, not at the next step, up to
// 14 ms later.
TEST(PacingEndToEnd, ARefreshHeldForTheAnswerGoesAsSoonAsItComes) {
  PtyOptions options;
  options.answerStatusRequests = false;
  const std::string report = "/tmp/quiet-rain-pacing-" + std::to_string(getpid()) + "-late";
  options.childMain = [report]() { return PresentFrames(report); };
  PtyProcess pty(options);
  constexpr std::string_view Request = "\x1b[5n";
  constexpr std::string_view RefreshBegin = "\x1b[?2026h";
  std::vector<double> gapsSeconds;  // from each answer to the start of the next refresh
  size_t scanned = 0;
  const double start = Now();
  while (Now() - start < 2.0 && gapsSeconds.size() < 60) {
    if (!pty.WaitFor(
            [&](const std::string& out) { return out.find(Request, scanned) != std::string::npos; },
            1.0)) {
      break;
    }
    scanned = pty.Output().find(Request, scanned) + Request.size();
    const timespec answerDelay{0, 15'000'000};
    nanosleep(&answerDelay, nullptr);
    const size_t answeredAt = pty.Output().size();
    ASSERT_TRUE(pty.Send("\x1b[0n"));
    const double answeredSeconds = Now();
    if (!pty.WaitForOutput(RefreshBegin, 1.0, std::max(answeredAt, scanned))) {
      break;
    }
    gapsSeconds.push_back(Now() - answeredSeconds);
  }
  pty.Signal(SIGTERM);
  pty.WaitForExit(5.0);
  std::remove(report.c_str());
  ASSERT_GE(gapsSeconds.size(), 20u);
  std::sort(gapsSeconds.begin(), gapsSeconds.end());
  // Measured here: a median of 0.5 ms; going at the next step instead, 14 ms.
  const double medianSeconds = gapsSeconds[gapsSeconds.size() / 2];
  EXPECT_LT(medianSeconds, 0.005) << "median " << medianSeconds << ", worst " << gapsSeconds.back()
                                  << " s of " << gapsSeconds.size();
}

}  // namespace
