// The demo on a slow terminal: the demo runs in a child on a pseudo-terminal, and this relay reads
// its output at a fixed rate, answering its status requests as a terminal does (or not at all, to
// show the demo unpaced). The child notes when each refresh was written; the relay notes when each
// arrived, so each refresh's lag is known. A key typed in the box dance shows how long the viewer
// waits for the terminal to be given back.
//
//   build/bench/SlowLinkBench            the first 16 s (menu, guy, box dance, key) at each rate
//   build/bench/SlowLinkBench --whole    the whole run, paced, no key, at 9600 bytes a second
//                                        and unlimited: the demo's CPU time over the run shows
//                                        its cost when nothing holds it back
//   build/bench/SlowLinkBench --cpu      the demo's own program (build/quiet-rain --colors 16)
//                                        three times over the whole run at full speed, paced:
//                                        its CPU time without the benchmark's watching (no lag
//                                        figures then)
//   build/bench/SlowLinkBench --cpu sixel|kitty
//                                        the same on a terminal that answers the questions at
//                                        start as a sixel terminal (8 x 16 cells) or kitty
//                                        (9 x 18) does: the pixel view's CPU time
//   build/bench/SlowLinkBench --whole N [COLUMNSxROWS]
//                                        the same at N bytes a second only (0: unlimited), on a
//                                        terminal of that size (80x50 unless given)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/ConsoleProbe.h"
#include "console/ProgramEnd.h"
#include "platform/TerminalBackEnd.h"
#include "sequencer/Demo.h"

namespace {

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// In the child: after every console call, a refresh written since the last one is told to the
// relay through `fd` as the moment it was noticed.
class WriteClock final : public ConsoleProbe {
 public:
  WriteClock(int fd, const TerminalBackEnd*& terminal) : fd_(fd), terminal_(terminal) {}
  void OnCall() override {
    if (terminal_ != nullptr && terminal_->Refreshes() != refreshes_) {
      const size_t bytes = terminal_->RefreshBytes();
      if (bytes != bytes_) {
        const double at = Now();
        const ssize_t written = write(fd_, &at, sizeof at);
        (void)written;
      }
      refreshes_ = terminal_->Refreshes();
      bytes_ = bytes;
    }
  }
  void OnEvent(const ConsoleEvent&) override {}
  std::optional<float> ScriptedRandomUnit() override { return std::nullopt; }

 private:
  int fd_;
  const TerminalBackEnd*& terminal_;
  size_t refreshes_ = 0;
  size_t bytes_ = 0;
};

[[noreturn]] void RunDemoChild(int clockFd, bool program) {
  if (chdir(QUIET_RAIN_BUILD_DIR "/pictures") != 0) _exit(1);
  setenv("TERM", "xterm", 1);
  if (program) {
    // The demo's own program, as a viewer starts it: nothing of the benchmark runs beside it.
    close(clockFd);
    execl(QUIET_RAIN_BUILD_DIR "/quiet-rain", "quiet-rain", "--colors", "16", nullptr);
    _exit(127);
  }
  const TerminalBackEnd* watched = nullptr;
  WriteClock probe(clockFd, watched);
  std::unique_ptr<TerminalBackEnd> terminal;
  int status = 0;
  try {
    terminal = OpenTerminalBackEnd(ColorChoice::Ansi16);
    watched = terminal.get();
    OpenConsole(*terminal, &probe);
    RunDemo();
  } catch (const ProgramEnd& end) {
    status = CloseConsole(end.status);
  }
  _exit(status);
}

struct Run {
  int rate = 0;  // bytes a second; 0: as fast as it comes
  bool answers = true;
  double keyAtSeconds = 16.0;  // after "2"; 0: no key
  unsigned short rows = 50;    // the terminal's size
  unsigned short columns = 80;
  bool program = false;  // the demo's program rather than the demo in the benchmark's child
  // What the terminal answers to the questions at start (their last, DA1): nothing, or a
  // terminal's replies that bring the pixel view.
  std::string startAnswer = {};
  const char* terminalName = "";
};

struct Figures {
  std::vector<double> lags;
  size_t frames = 0;
  double keyToRestoredSeconds = -1;
  size_t bytes = 0;
  double userSeconds = 0;    // the demo's CPU time in itself
  double systemSeconds = 0;  // and in the kernel on its behalf
  double wallSeconds = 0;    // from its start to its end
};

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()))];
}

Figures Relay(const Run& run) {
  int clock[2];
  if (pipe2(clock, O_CLOEXEC | O_NONBLOCK) != 0) std::exit(1);
  winsize size{};
  size.ws_row = run.rows;
  size.ws_col = run.columns;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    close(clock[0]);
    RunDemoChild(clock[1], run.program);
  }
  close(clock[1]);
  fcntl(master, F_SETFL, O_NONBLOCK);

  Figures figures;
  std::vector<double> writtenAt;
  std::string tail;  // the last bytes read, to find markers cut between reads
  const double start = Now();
  double sentTwoAt = -1;
  double sentKeyAt = -1;
  bool startAnswered = false;
  constexpr double StepSeconds = 0.01;
  for (int status = 0;;) {
    const size_t allowance = run.rate == 0 ? 1 << 20 : static_cast<size_t>(run.rate * StepSeconds);
    std::string chunk(allowance, '\0');
    const ssize_t got = read(master, chunk.data(), chunk.size());
    const double now = Now();
    for (double at; read(clock[0], &at, sizeof at) == sizeof at;) writtenAt.push_back(at);
    if (got > 0) {
      chunk.resize(static_cast<size_t>(got));
      figures.bytes += chunk.size();
      std::string seen = tail + chunk;
      for (size_t at = seen.find("\x1b[?2026l"); at != std::string::npos;
           at = seen.find("\x1b[?2026l", at + 1)) {
        if (at + 8 > tail.size()) {
          if (figures.frames < writtenAt.size()) {
            figures.lags.push_back(now - writtenAt[figures.frames]);
          }
          ++figures.frames;
        }
      }
      if (!run.startAnswer.empty() && !startAnswered && seen.find("\x1b[c") != std::string::npos) {
        startAnswered = true;
        const ssize_t answered = write(master, run.startAnswer.data(), run.startAnswer.size());
        (void)answered;
      }
      for (size_t at = seen.find("\x1b[5n"); at != std::string::npos;
           at = seen.find("\x1b[5n", at + 1)) {
        if (at + 4 > tail.size() && run.answers) {
          const ssize_t answered = write(master, "\x1b[0n", 4);
          (void)answered;
        }
      }
      if (sentKeyAt >= 0 && figures.keyToRestoredSeconds < 0 &&
          seen.find("\x1b[?1049l") != std::string::npos) {
        figures.keyToRestoredSeconds = now - sentKeyAt;
      }
      tail = seen.substr(seen.size() > 8 ? seen.size() - 8 : 0);
    }
    if (sentTwoAt < 0 && now - start > 1.0) {
      sentTwoAt = now;
      const ssize_t sent = write(master, "2", 1);
      (void)sent;
    }
    if (run.keyAtSeconds > 0 && sentKeyAt < 0 && sentTwoAt >= 0 &&
        now - sentTwoAt > run.keyAtSeconds) {
      sentKeyAt = now;
      const ssize_t sent = write(master, "x", 1);
      (void)sent;
    }
    rusage usage{};
    if (got <= 0 && wait4(child, &status, WNOHANG, &usage) == child) {
      figures.userSeconds = Seconds(usage.ru_utime);
      figures.systemSeconds = Seconds(usage.ru_stime);
      figures.wallSeconds = now - start;
      break;
    }
    if (got <= 0 || run.rate > 0) {
      const timespec step{0, static_cast<long>(StepSeconds * 1e9)};
      nanosleep(&step, nullptr);
    }
  }
  close(master);
  close(clock[0]);
  return figures;
}

void Print(const Run& run, const Figures& figures) {
  char rate[32];
  if (run.rate == 0) {
    std::snprintf(rate, sizeof rate, "unlimited");
  } else {
    std::snprintf(rate, sizeof rate, "%d B/s", run.rate);
  }
  std::printf(
      "%-10s %-8s %3dx%-3d frames %5zu  lag median %6.3f s  worst %6.3f s  key to restored %6.3f s"
      "  bytes %zu  CPU %.2f %% of a core (user %.3f s, system %.3f s) %s\n",
      rate, run.answers ? "paced" : "unpaced", run.columns, run.rows, figures.frames,
      Percentile(figures.lags, 0.5), Percentile(figures.lags, 1.0), figures.keyToRestoredSeconds,
      figures.bytes,
      100.0 * (figures.userSeconds + figures.systemSeconds) / std::max(figures.wallSeconds, 1e-9),
      figures.userSeconds, figures.systemSeconds, run.terminalName);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  if (argc > 1 && std::strcmp(argv[1], "--cpu") == 0) {
    Run run{0, true, 0};
    run.program = true;
    // A sixel terminal of 8 x 16 cells (the picture 640 x 480), or kitty's 9 x 18.
    if (argc > 2 && std::strcmp(argv[2], "sixel") == 0) {
      run.startAnswer = "\x1b[6;16;8t\x1b[?63;1;2;4;6;9;15;16;22;28c";
      run.terminalName = "pixel view, sixel 8 x 16";
    } else if (argc > 2 && std::strcmp(argv[2], "kitty") == 0) {
      run.startAnswer = "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;c";
      run.terminalName = "pixel view, kitty 9 x 18";
    } else if (argc > 2) {
      std::fprintf(stderr, "SlowLinkBench: --cpu takes sixel or kitty, not '%s'\n", argv[2]);
      return 2;
    }
    for (int round = 0; round < 3; ++round) {
      Print(run, Relay(run));
    }
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--whole") == 0) {
    if (argc > 2) {
      Run run{std::atoi(argv[2]), true, 0};
      if (argc > 3 && std::sscanf(argv[3], "%hux%hu", &run.columns, &run.rows) != 2) {
        std::fprintf(stderr, "SlowLinkBench: the size is COLUMNSxROWS, not '%s'\n", argv[3]);
        return 2;
      }
      Print(run, Relay(run));
      return 0;
    }
    for (const Run& run : {Run{9600, true, 0}, Run{0, true, 0}}) {
      Print(run, Relay(run));
    }
    return 0;
  }
  for (const Run& run : {Run{9600, true}, Run{9600, false}, Run{38400, true}, Run{38400, false},
                         Run{115200, true}, Run{0, true}}) {
    Print(run, Relay(run));
  }
  return 0;
}
