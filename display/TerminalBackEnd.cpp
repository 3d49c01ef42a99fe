// The back end on a real Unix terminal: it opens the controlling terminal itself, puts it in raw
// input mode, reads keys and writes refreshes on it, sleeps on the monotonic clock and gives the
// terminal back as it was found. The signal side lives in TerminalSignals.
//
// When the terminal goes away (a hang-up: end of file or EIO on reading, EIO or EPIPE on writing,
// POLLHUP or POLLERR while waiting, or a write that makes no progress for seconds) the demo ends
// with status 129, the status a shell reports for a program ended by a hang-up, so a caller sees
// the same whether the SIGHUP or the failed read came first.
#include "display/TerminalBackEnd.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/ColorSupport.h"
#include "display/ProgramEnd.h"
#include "display/TerminalSignals.h"

namespace {

constexpr int HangUpStatus = 129;
constexpr int NoTerminalStatus = 255;

// A write that makes no progress is retried this many times, each after waiting this long for
// the terminal to take bytes: about three seconds in all before the terminal counts as gone.
constexpr int StalledWriteAttempts = 30;
constexpr int StalledWritePollMs = 100;

constexpr size_t ReadChunkBytes = 4096;
// At most this much input is taken in one call, so a flood of bytes cannot grow the key queue
// without bound between two polls.
constexpr size_t ReadLimitBytes = 64 * 1024;

constexpr std::string_view LeaveAlternate = "\x1b[?2026l\x1b[?1049l";
constexpr std::string_view ResetAndShowCursor = "\x1b[0m\x1b[?25h";

struct TerminalState {
  bool open = false;
  bool gone = false;
  int fd = -1;
  termios found{};
  termios raw{};
  int foundFlags = 0;
  double originMonotonicSeconds = 0;
  double timeOfDayAtOpenSeconds = 0;
  // Whether the last bytes written already reset the attributes and showed the cursor, as the
  // console's closing bytes do, so that close does not say it twice.
  bool lastWriteRestored = false;
  bool onAlternate = false;  // what the terminal shows after the last write
};

TerminalState terminal;

double RawMonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double LocalTimeOfDaySeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  return ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec) +
         static_cast<double>(now.tv_nsec) * 1e-9;
}

void WriteLine(int fd, std::string_view text) {
  std::string line(text);
  line += '\n';
  size_t done = 0;
  int attempts = 0;
  while (done < line.size() && attempts < StalledWriteAttempts) {
    const ssize_t written = write(fd, line.data() + done, line.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    } else {
      ++attempts;
    }
  }
}

[[noreturn]] void NoTerminal(const char* what) {
  const std::string reason = std::strerror(errno);
  if (terminal.fd >= 0) {
    close(terminal.fd);
    terminal.fd = -1;
  }
  WriteLine(STDERR_FILENO,
            std::string("quiet-rain: no terminal to show the demo on (") + what + ": " + reason + ")");
  throw ProgramEnd{NoTerminalStatus};
}

// The terminal went away: nothing more is written to it, and the demo ends.
[[noreturn]] void HangUp() {
  terminal.gone = true;
  ForgetTerminal();
  throw ProgramEnd{HangUpStatus};
}

bool HungUp(short revents) { return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

termios RawModes(const termios& found) {
  termios raw = found;
  // Keys one by one as they come, not echoed, CR kept as CR (Enter is 13 on the PC), and no
  // flow control or literal-next, so Ctrl+S, Ctrl+Q and Ctrl+V are keys too. ISIG stays: Ctrl+C,
  // Ctrl+\ and Ctrl+Z still send their signals.
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
  // The renderer ends its rows with CR LF itself; without ONLCR the terminal gets exactly those
  // bytes, the same as a recording holds.
  raw.c_oflag &= static_cast<tcflag_t>(~ONLCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void SetModes(const termios& modes) {
  while (tcsetattr(terminal.fd, TCSANOW, &modes) != 0 && errno == EINTR) {
  }
}

// The back end's functions.

double MonotonicSeconds() { return RawMonotonicSeconds() - terminal.originMonotonicSeconds; }

double TimeOfDaySeconds() { return terminal.timeOfDayAtOpenSeconds; }

timespec Duration(double seconds) {
  const double whole = std::floor(seconds);
  timespec duration{};
  duration.tv_sec = static_cast<time_t>(whole);
  duration.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
  if (duration.tv_nsec >= 1000000000L) {
    duration.tv_nsec = 999999999L;
  }
  return duration;
}

void SleepUntil(double untilSeconds, bool wakeOnInput) {
  if (terminal.gone) {
    HangUp();
  }
  // With the repaint signals blocked, a request that came before the decision to sleep is seen
  // here, and one that comes later interrupts the sleep: ppoll unblocks them atomically.
  const sigset_t repaintSignals = RepaintSignals();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &repaintSignals, &before);
  const double remainingSeconds = untilSeconds - MonotonicSeconds();
  if (RepaintSignalPending() || remainingSeconds <= 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return;
  }
  // POLLIN only when a key should wake the sleep; otherwise a waiting key would end every
  // sleep at once. Hang-ups are reported whatever is asked for.
  pollfd watch{terminal.fd, static_cast<short>(wakeOnInput ? POLLIN : 0), 0};
  const timespec duration = Duration(remainingSeconds);
  sigset_t during = before;
  sigdelset(&during, SIGWINCH);
  sigdelset(&during, SIGCONT);
  const int ready = ppoll(&watch, 1, &duration, &during);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (ready > 0 && HungUp(watch.revents)) {
    HangUp();
  }
}

std::string ReadInput() {
  if (terminal.gone) {
    HangUp();
  }
  std::string bytes;
  while (bytes.size() < ReadLimitBytes) {
    pollfd watch{terminal.fd, POLLIN, 0};
    const int ready = poll(&watch, 1, 0);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      break;
    }
    if ((watch.revents & POLLIN) == 0 && HungUp(watch.revents)) {
      HangUp();
    }
    char chunk[ReadChunkBytes];
    const ssize_t got = read(terminal.fd, chunk, sizeof chunk);
    if (got > 0) {
      bytes.append(chunk, static_cast<size_t>(got));
      continue;
    }
    if (got == 0 || errno == EIO) {
      HangUp();
    }
    if (errno != EINTR && errno != EAGAIN) {
      HangUp();
    }
    break;
  }
  return bytes;
}

// Writes all of `bytes`, waiting a bounded time while the terminal takes none.
void WriteAll(std::string_view bytes) {
  size_t done = 0;
  int attempts = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(terminal.fd, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
      attempts = 0;
      continue;
    }
    if (written < 0 && errno != EINTR && errno != EAGAIN) {
      HangUp();  // EIO, EPIPE: the terminal is gone
    }
    if (++attempts > StalledWriteAttempts) {
      HangUp();  // the terminal takes nothing: do not hang on it
    }
    if (written < 0 && errno == EAGAIN) {
      pollfd watch{terminal.fd, POLLOUT, 0};
      if (poll(&watch, 1, StalledWritePollMs) > 0 && HungUp(watch.revents)) {
        HangUp();
      }
    }
  }
}

void WriteOutput(std::string_view bytes) {
  if (terminal.gone || !terminal.open) {
    return;
  }
  // While the bytes are on their way the terminal may already be on the alternate screen or
  // still on it: a restore from a handler then leaves it in any case.
  const bool after = RendererOnAlternateScreen();
  MirrorAlternateScreen(terminal.onAlternate || after);
  WriteAll(bytes);
  MirrorAlternateScreen(after);
  terminal.onAlternate = after;
  terminal.lastWriteRestored = bytes.ends_with(ResetAndShowCursor);
}

TerminalSize CurrentSize() {
  winsize size{};
  if (terminal.fd >= 0 && ioctl(terminal.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      size.ws_row > 0) {
    return TerminalSize{static_cast<int16_t>(std::min<int>(size.ws_col, INT16_MAX)),
                        static_cast<int16_t>(std::min<int>(size.ws_row, INT16_MAX))};
  }
  return TerminalSize{};
}

bool TakeRepaintRequest() { return TakeRepaintSignal(); }

bool Interactive() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

void Close() {
  if (!terminal.open) {
    return;
  }
  terminal.open = false;
  if (!terminal.gone) {
    // The console's closing bytes normally said all this already; say what is still missing.
    std::string missing;
    if (RendererOnAlternateScreen()) {
      missing += LeaveAlternate;
    }
    if (!terminal.lastWriteRestored || !missing.empty()) {
      missing += ResetAndShowCursor;
    }
    if (!missing.empty()) {
      try {
        WriteAll(missing);
      } catch (const ProgramEnd&) {
        // The terminal went away during the last words: the modes are set back all the same.
      }
    }
    MirrorAlternateScreen(false);
  }
  // Also after a hang-up: a terminal that only stalled is still there to take its modes back.
  // With every signal held back meanwhile, no continue can take the terminal again between
  // giving it back and putting the handlers away; a deadly one then finds it given back.
  sigset_t everything;
  sigset_t before;
  sigfillset(&everything);
  sigprocmask(SIG_BLOCK, &everything, &before);
  SetModes(terminal.found);
  fcntl(terminal.fd, F_SETFL, terminal.foundFlags);
  RemoveTerminalSignals();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  close(terminal.fd);
  terminal.fd = -1;
}

void ReportLine(std::string_view line) { WriteLine(STDERR_FILENO, line); }

}  // namespace

BackEnd OpenTerminalBackEnd() {
  terminal = TerminalState{};
  terminal.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.fd < 0) {
    NoTerminal("cannot open /dev/tty");
  }
  if (tcgetattr(terminal.fd, &terminal.found) != 0) {
    NoTerminal("cannot read the terminal's modes");
  }
  terminal.foundFlags = fcntl(terminal.fd, F_GETFL);
  // This descriptor is the demo's own open of the terminal, so making it non-blocking leaves the
  // shell's descriptors as they are; it lets a stalled terminal be given up on.
  fcntl(terminal.fd, F_SETFL, terminal.foundFlags | O_NONBLOCK);
  terminal.raw = RawModes(terminal.found);

  TerminalModes modes;
  modes.fd = terminal.fd;
  modes.found = terminal.found;
  modes.raw = terminal.raw;
  modes.foundFlags = terminal.foundFlags;
  InstallTerminalSignals(modes);
  terminal.open = true;
  // Started in the background, this stops the demo (SIGTTOU) until it is brought to the
  // foreground, as a full-screen program is expected to.
  int result = 0;
  do {
    result = tcsetattr(terminal.fd, TCSANOW, &terminal.raw);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    terminal.open = false;
    RemoveTerminalSignals();
    errno = error;
    NoTerminal("cannot set the terminal's modes");
  }

  terminal.originMonotonicSeconds = RawMonotonicSeconds();
  terminal.timeOfDayAtOpenSeconds = LocalTimeOfDaySeconds();

  BackEnd backEnd;
  const char* colorTerm = std::getenv("COLORTERM");
  backEnd.colorMode = DetectColorMode(colorTerm == nullptr ? "" : colorTerm);
  backEnd.monotonicSeconds = MonotonicSeconds;
  backEnd.timeOfDaySeconds = TimeOfDaySeconds;
  backEnd.sleepUntil = SleepUntil;
  backEnd.readInput = ReadInput;
  backEnd.writeOutput = WriteOutput;
  backEnd.terminalSize = CurrentSize;
  backEnd.takeRepaintRequest = TakeRepaintRequest;
  backEnd.interactive = Interactive;
  backEnd.close = Close;
  backEnd.reportLine = ReportLine;
  return backEnd;
}
