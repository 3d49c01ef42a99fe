// The demo's peak memory on a terminal that claims a window far larger than any screen: 9999 x
// 9999 cells of 64 x 64 pixels (the cell size told in its reply to ESC [ 16 t, since the window's
// pixel fields cannot hold such a size) and, for sixel, the largest sixel image 32767 x 32767.
// Over a real pseudo-terminal: the questions answered so, the pictures started, then a storm of
// resizes between that size and ordinary ones, ending at it, and the pictures watched for a few
// seconds more before a key ends them. It prints the demo's peak resident memory (VmHWM just
// before the key) and the bytes it wrote, for a sixel terminal, for kitty, and inside GNU screen
// (character views, every margin cell written black), then the largest ru_maxrss of the runs.
//
//   build/bench/HugeWindowBench [RESIZES]     RESIZES = 1000 unless given
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Pty.h"

namespace {

constexpr int HugeSide = 9999;
constexpr double WaitSeconds = 20;

struct Terminal {
  const char* name;
  const char* answer;  // to the round of questions at start
  std::string term;
  std::vector<std::string> environment;
};

// VmHWM of process `pid` in kB, the most memory it held at once so far; -1 where unknown.
long PeakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

void Measure(const Terminal& terminal, int resizes) {
  PtyOptions options;
  options.rows = HugeSide;
  options.columns = HugeSide;
  options.term = terminal.term;
  options.environment = terminal.environment;
  PtyProcess pty(options);
  if (!pty.WaitForOutput("\x1b[c", WaitSeconds) || !pty.Send(terminal.answer) ||
      !pty.WaitForOutput("Enter your choise:", WaitSeconds) || !pty.Send("2")) {
    std::printf("%-12s the demo did not reach the pictures\n", terminal.name);
    return;
  }
  pty.WaitFor([](const std::string&) { return false; }, 3);
  const int sizes[][2] = {
      {50, 80}, {HugeSide, HugeSide}, {60, 200}, {HugeSide, 100}, {100, HugeSide}};
  for (int k = 0; k < resizes; ++k) {
    const int* size = sizes[k % 5];
    pty.Resize(size[0], size[1]);
    pty.WaitFor([](const std::string&) { return false; }, 0.002);
  }
  pty.Resize(HugeSide, HugeSide);
  pty.WaitFor([](const std::string&) { return false; }, 5);
  const long peak = PeakKilobytes(pty.Pid());
  const size_t written = pty.Output().size();
  pty.Send("q");
  const std::optional<int> status = pty.WaitForExit(WaitSeconds);
  std::printf("%-12s peak %6.1f MB (VmHWM before the key), %7.1f MB written, %s\n", terminal.name,
              peak / 1024.0, written / 1e6,
              status ? DescribeStatus(*status).c_str() : "still running");
}

}  // namespace

int main(int argc, char** argv) {
  const int resizes = argc > 1 ? std::atoi(argv[1]) : 1000;
  const std::vector<Terminal> terminals{
      {"sixel", "\x1b[6;64;64t\x1b[?2;0;32767;32767S\x1b[?62;4c", "xterm-256color", {}},
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;64;64t\x1b[?62;c", "xterm-kitty", {}},
      {"GNU screen", "\x1b[?62;c", "screen-256color", {"STY=1.pts-0.host"}},
  };
  std::printf("a window of %d x %d cells of 64 x 64 pixels, %d resizes\n", HugeSide, HugeSide,
              resizes);
  for (const Terminal& terminal : terminals) {
    Measure(terminal, resizes);
  }
  // After the key: the most any of the runs held, to its very end.
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  std::printf("the largest of the runs to its end (ru_maxrss): %.1f MB\n",
              children.ru_maxrss / 1024.0);
}
