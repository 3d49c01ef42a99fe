// The signal handlers of the terminal back end and the prepared restore they write. Everything a
// handler touches is set up before the handler is installed and is either constant or a
// volatile sig_atomic_t, and a handler calls only write, read, poll, clock_gettime, tcflush,
// tcsetattr, fcntl, sigaction, sigprocmask and raise.
#include "platform/TerminalSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "images/KittyGraphics.h"

namespace {

// CAN first: it ends an escape sequence that a refresh cut short (a sixel image among them), so
// the rest is read as meant. Then the end of a synchronised frame, the attributes reset and the
// cursor shown; the alternate version also clears the alternate screen, which takes the pixel
// view's sixel images with it, and leaves it. Where kitty's images were shown, they are deleted.
constexpr char Cancel[] = "\x18";
constexpr char RestoreNormal[] = "\x1b[?2026l\x1b[0m\x1b[?25h";
constexpr char RestoreAlternate[] = "\x1b[?2026l\x1b[0m\x1b[2J\x1b[?1049l\x1b[?25h";
constexpr char EnterAlternate[] = "\x1b[?1049h";

// How long a handler waits for a full terminal to take the restore string: a stalled terminal
// must not keep a dying program alive.
constexpr int HandlerWriteAttempts = 10;
constexpr int HandlerWritePollMs = 50;
// How long a handler waits for the answer to a request still out: a terminal on a slow link
// answers once it has taken the refresh before the request, which its budget keeps to a fraction
// of a second.
constexpr double HandlerAnswerSeconds = 1.0;
constexpr unsigned char EscByte = 0x1b;

void DeadlySignal(int number);
void StopSignal(int number);
void ContinueSignal(int number);
void ResizeSignal(int number);

struct HandledSignal {
  int number = 0;
  void (*handler)(int) = nullptr;
  bool keepIgnored = false;  // left ignored when the program started with it ignored
};

constexpr std::array<HandledSignal, 12> HandledSignals{{
    {SIGINT, DeadlySignal, true},
    {SIGTERM, DeadlySignal, true},
    {SIGHUP, DeadlySignal, true},
    {SIGQUIT, DeadlySignal, true},
    {SIGSEGV, DeadlySignal, false},
    {SIGABRT, DeadlySignal, false},
    {SIGBUS, DeadlySignal, false},
    {SIGFPE, DeadlySignal, false},
    {SIGILL, DeadlySignal, false},
    {SIGTSTP, StopSignal, true},
    {SIGCONT, ContinueSignal, false},
    {SIGWINCH, ResizeSignal, false},
}};

// The terminal as the handlers see it. `fd` is -1 when there is nothing to restore.
volatile sig_atomic_t terminalFd = -1;
volatile sig_atomic_t terminalGone = 0;
volatile sig_atomic_t terminalStalled = 0;
volatile sig_atomic_t awaitedAnswer = 0;
volatile sig_atomic_t onAlternateScreen = 0;
volatile sig_atomic_t kittyImagesShown = 0;
const std::string_view KittyDeletion = KittyDeleteAll();
char backgroundRestore[64] = {};
volatile sig_atomic_t backgroundRestoreLength = 0;
volatile sig_atomic_t repaintRequested = 0;
volatile sig_atomic_t continues = 0;  // SIGCONTs handled so far
termios foundModes{};
termios rawModes{};
int foundFlags = 0;

bool installed = false;
std::array<struct sigaction, HandledSignals.size()> previousActions{};
struct sigaction previousPipeAction {};
std::terminate_handler previousTerminate = nullptr;

// Whether all of it got through.
bool WriteFromHandler(int fd, const char* bytes, size_t length) {
  int attempts = 0;
  while (length > 0 && attempts < HandlerWriteAttempts) {
    const ssize_t written = write(fd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<size_t>(written);
      continue;
    }
    ++attempts;
    if (written < 0 && errno == EAGAIN) {
      pollfd waitFor{fd, POLLOUT, 0};
      poll(&waitFor, 1, HandlerWritePollMs);
    } else if (written < 0 && errno != EINTR) {
      return false;  // the terminal is gone
    }
  }
  return length == 0;
}

double MonotonicSecondsFromHandler() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Reads the terminal's input a byte at a time until the CSI sequence that ends the awaited answer
// has come, or the time is up: the bytes before it are the demo's to drop (the answer, and keys
// typed while it was on its way, which the demo would have read), those after it are left for the
// shell.
void DropAwaitedAnswer(int fd) {
  const auto final = static_cast<unsigned char>(awaitedAnswer);
  if (final == 0) {
    return;
  }
  const double untilSeconds = MonotonicSecondsFromHandler() + HandlerAnswerSeconds;
  bool afterEsc = false;
  bool inCsi = false;
  bool privateMarker = false;  // a "?" among the parameters, as the attributes reply has
  for (double leftSeconds = HandlerAnswerSeconds; leftSeconds > 0;
       leftSeconds = untilSeconds - MonotonicSecondsFromHandler()) {
    pollfd waitFor{fd, POLLIN, 0};
    const int ready = poll(&waitFor, 1, static_cast<int>(leftSeconds * 1000) + 1);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0 || (waitFor.revents & POLLIN) == 0) {
      return;
    }
    unsigned char byte = 0;
    const ssize_t got = read(fd, &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    if (got <= 0) {
      return;
    }
    if (byte == EscByte) {
      afterEsc = true;
      inCsi = false;
    } else if (afterEsc) {
      afterEsc = false;
      inCsi = byte == '[';
      privateMarker = false;
    } else if (inCsi && byte >= 0x30 && byte <= 0x3F) {
      privateMarker = privateMarker || byte == '?';
    } else if (inCsi && byte >= 0x40 && byte <= 0x7E) {
      if (byte == final && (final != 'c' || privateMarker)) {
        return;
      }
      inCsi = false;
    } else if (inCsi && (byte < 0x20 || byte > 0x2F)) {
      inCsi = false;
    }
  }
}

bool Writable(int fd) {
  pollfd waitFor{fd, POLLOUT, 0};
  return poll(&waitFor, 1, 0) > 0 && (waitFor.revents & POLLOUT) != 0;
}

// The restore itself, async-signal-safe.
void Restore() {
  const int fd = terminalFd;
  if (fd < 0) {
    return;
  }
  // A terminal that went away takes no more bytes; one that only stalled still takes its modes.
  if (terminalGone == 0) {
    // What a full terminal has not taken yet of the last refresh is thrown away, so that the
    // restore gets through; CAN then ends whatever sequence that cut short.
    if (terminalStalled != 0 || !Writable(fd)) {
      tcflush(fd, TCOFLUSH);
    }
    // Once one part finds the terminal taking nothing, the others are not tried: a terminal whose
    // output is suspended would hold each for the whole wait, and would answer nothing either.
    bool through = WriteFromHandler(fd, Cancel, sizeof Cancel - 1);
    if (through && kittyImagesShown != 0) {
      through = WriteFromHandler(fd, KittyDeletion.data(), KittyDeletion.size());
    }
    through = through &&
              WriteFromHandler(fd, backgroundRestore, static_cast<size_t>(backgroundRestoreLength));
    if (through && onAlternateScreen) {
      through = WriteFromHandler(fd, RestoreAlternate, sizeof RestoreAlternate - 1);
    } else if (through) {
      through = WriteFromHandler(fd, RestoreNormal, sizeof RestoreNormal - 1);
    }
    if (through && terminalStalled == 0) {
      DropAwaitedAnswer(fd);
    }
  }
  tcsetattr(fd, TCSANOW, &foundModes);
  fcntl(fd, F_SETFL, foundFlags);
}

void SetDefaultAction(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

void InstallHandler(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and mode changes carry on; poll and ppoll return early all the same.
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

void DeadlySignal(int number) {
  const int savedErrno = errno;
  Restore();
  SetDefaultAction(number);
  // The signal stays blocked until this handler returns; then its default action ends the
  // program, and the shell sees the death by this signal. A fault re-faults the same way.
  raise(number);
  errno = savedErrno;
}

// Raw modes again, the alternate screen again if the demo was on it, and a full repaint.
void TakeTerminalBack() {
  const int fd = terminalFd;
  if (fd >= 0 && !terminalGone) {
    // Resumed in the background (`bg`), this raises SIGTTOU and stops again until `fg`, as every
    // full-screen program does; it never writes to a terminal that it does not own.
    tcsetattr(fd, TCSANOW, &rawModes);
    if (onAlternateScreen) {
      WriteFromHandler(fd, EnterAlternate, sizeof EnterAlternate - 1);
    }
  }
  repaintRequested = 1;
}

void StopSignal(int number) {
  const int savedErrno = errno;
  const sig_atomic_t continuesBefore = continues;
  Restore();
  SetDefaultAction(number);
  raise(number);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, number);
  // Unblocking delivers the pending stop: the process stops here, and the continue handler takes
  // the terminal again when it resumes, before this call returns.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  InstallHandler(number, StopSignal);
  if (continues == continuesBefore) {
    // No stop happened: the kernel drops it for an orphaned process group (a demo that leads its
    // own session). The demo runs on, so it takes the terminal back at once.
    TakeTerminalBack();
  }
  errno = savedErrno;
}

void ContinueSignal(int) {
  const int savedErrno = errno;
  continues = continues + 1;
  TakeTerminalBack();
  errno = savedErrno;
}

void ResizeSignal(int) { repaintRequested = 1; }

[[noreturn]] void Terminate() {
  Restore();
  // The previous handler says what was thrown and aborts; SIGABRT then restores once more.
  if (previousTerminate != nullptr) {
    previousTerminate();
  }
  std::abort();
}

}  // namespace

void InstallTerminalSignals(const TerminalModes& modes) {
  foundModes = modes.found;
  rawModes = modes.raw;
  foundFlags = modes.foundFlags;
  terminalGone = 0;
  terminalStalled = 0;
  awaitedAnswer = 0;
  onAlternateScreen = 0;
  repaintRequested = 0;
  terminalFd = modes.fd;
  // A write to a terminal that went away fails with EPIPE or EIO instead of killing.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previousPipeAction);
  for (size_t i = 0; i < HandledSignals.size(); ++i) {
    const HandledSignal& handled = HandledSignals[i];
    sigaction(handled.number, nullptr, &previousActions[i]);
    if (handled.keepIgnored && previousActions[i].sa_handler == SIG_IGN) {
      continue;
    }
    InstallHandler(handled.number, handled.handler);
  }
  previousTerminate = std::set_terminate(Terminate);
  installed = true;
}

void RemoveTerminalSignals() {
  if (!installed) {
    return;
  }
  installed = false;
  std::set_terminate(previousTerminate);
  for (size_t i = 0; i < HandledSignals.size(); ++i) {
    sigaction(HandledSignals[i].number, &previousActions[i], nullptr);
  }
  sigaction(SIGPIPE, &previousPipeAction, nullptr);
  terminalFd = -1;
}

void MirrorAlternateScreen(bool onAlternate) { onAlternateScreen = onAlternate ? 1 : 0; }

void MirrorKittyImages(bool shown) { kittyImagesShown = shown ? 1 : 0; }

void MirrorDefaultBackground(std::string_view restore) {
  backgroundRestoreLength = 0;
  const size_t length = restore.size() < sizeof backgroundRestore ? restore.size() : 0;
  std::copy_n(restore.begin(), length, backgroundRestore);
  backgroundRestoreLength = static_cast<sig_atomic_t>(length);
}

void MirrorAwaitedAnswer(char final) { awaitedAnswer = static_cast<unsigned char>(final); }

void ForgetTerminal() { terminalGone = 1; }

void MirrorStalled() { terminalStalled = 1; }

bool TakeRepaintSignal() {
  if (repaintRequested == 0) {
    return false;
  }
  repaintRequested = 0;
  return true;
}

bool RepaintSignalPending() { return repaintRequested != 0; }

sigset_t RepaintSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGWINCH);
  sigaddset(&signals, SIGCONT);
  return signals;
}
