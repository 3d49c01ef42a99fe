// The terminal back end inside a child process on a pseudo-terminal: crashes of every kind give
// the terminal back before the process dies by its signal, also one that comes while the write
// leaving the alternate screen is held up; a stalled terminal cannot hold the program forever
// while a slow one goes on; the sleep wakes for keys only when asked to and for a resize always,
// with SIGWINCH blocked from the start and when the resize came just before it; a long stream of
// keys arrives whole and in order; and what the round of questions at start finds out about images
// is kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "images/ImageSupport.h"
#include "platform/TerminalBackEnd.h"
#include "tests/support/ImageText.h"
#include "tests/support/Pty.h"

namespace {

constexpr char EnterAlternate[] = "\x1b[?1049h";

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The children open the back end in 16 colours and the full view (which an 80 x 50 terminal gets
// anyway), so that no question stands between the opening and what each test does with the
// terminal.

// In the child: the back end opened and the terminal put on the alternate screen, as the block
// scenes leave it.
std::unique_ptr<TerminalBackEnd> OpenOnAlternateScreen() {
  std::unique_ptr<TerminalBackEnd> backEnd =
      OpenTerminalBackEnd(ColorChoice::Ansi16, ViewChoice::Full);
  TextScreen screen;
  screen.rows = BlockRows;
  backEnd->Show(screen, false);
  return backEnd;
}

struct CrashCase {
  const char* name;
  void (*crash)();
  int signal;
};

void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.name; }

// A store into a read-only page: a real fault that no sanitizer reports first.
void WriteReadOnlyPage() {
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile char*>(page) = 1;
}
void Trap() { __builtin_trap(); }
void Terminate() { std::terminate(); }
void ThrowUncaught() { throw std::runtime_error("nobody catches this"); }
void Abort() { std::abort(); }

class Crash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(Crash, GivesTheTerminalBackAndDiesByItsSignal) {
  const CrashCase c = GetParam();
  PtyOptions options;
  options.childMain = [c]() {
    const std::unique_ptr<TerminalBackEnd> backEnd = OpenOnAlternateScreen();
    c.crash();
    return 0;
  };
  PtyProcess pty(options);
  const std::optional<int> status = pty.WaitForExit(5.0);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << DescribeStatus(*status);
  ASSERT_NE(pty.Output().find(EnterAlternate), std::string::npos) << "never reached the crash";
  ExpectTerminalGivenBack(pty);
}

INSTANTIATE_TEST_SUITE_P(Crashes, Crash,
                         ::testing::Values(CrashCase{"Segv", WriteReadOnlyPage, SIGSEGV},
                                           CrashCase{"Ill", Trap, SIGILL},
                                           CrashCase{"Terminate", Terminate, SIGABRT},
                                           CrashCase{"Uncaught", ThrowUncaught, SIGABRT},
                                           CrashCase{"Abort", Abort, SIGABRT}),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal that takes no output (its output suspended) makes a write give up within seconds:
// the demo ends with the hang-up status, and the modes are set back all the same.
TEST(TerminalBackEnd, StalledTerminalEndsTheWriteInBoundedTime) {
  PtyOptions options;
  options.childMain = []() {
    const std::unique_ptr<TerminalBackEnd> backEnd =
        OpenTerminalBackEnd(ColorChoice::Ansi16, ViewChoice::Full);
    const std::string frame(1 << 20, 'x');
    int status = 0;
    try {
      backEnd->WriteOutput(frame);
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    backEnd->WriteOutput("after");  // the terminal counts as gone: nothing, and no exception
    backEnd->Close();
    return status;
  };
  PtyProcess pty(options);
  pty.SuspendOutput(true);
  const double start = Now();
  const std::optional<int> status = pty.WaitForExit(10.0);
  const double seconds = Now() - start;
  pty.SuspendOutput(false);
  ASSERT_TRUE(status.has_value()) << "the write hangs";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 129) << DescribeStatus(*status);
  EXPECT_LT(seconds, 8.0) << "five seconds without progress, and one for the closing bytes";
  EXPECT_TRUE(SameModes(pty.Modes(), pty.ModesBefore()));
}

// A terminal that takes its output slowly but steadily (a slow link) and then not at all for a
// while (a paused reader, its window resized meanwhile) is not a stalled one: the write goes on
// as long as no stretch without progress lasts the whole limit of five seconds, and ends
// with every byte delivered. The steady part outlasts the limit, so that only the time since the
// last progress may count; the pause is shorter than the limit, with signals cutting its waits.
TEST(TerminalBackEnd, SlowOrPausedTerminalIsNotTakenForAStalledOne) {
  constexpr size_t FrameBytes = 1 << 20;
  PtyOptions options;
  options.childMain = []() {
    const std::unique_ptr<TerminalBackEnd> backEnd =
        OpenTerminalBackEnd(ColorChoice::Ansi16, ViewChoice::Full);
    int status = 0;
    try {
      backEnd->WriteOutput(std::string(FrameBytes, 'x'));
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    backEnd->Close();
    return status;
  };
  PtyProcess pty(options);
  const timespec step{0, 20 * 1000 * 1000};
  for (const double steadyUntil = Now() + 4.5; Now() < steadyUntil;) {
    pty.ReadAtMost(512);
    nanosleep(&step, nullptr);
  }
  for (const double pausedUntil = Now() + 2.0; Now() < pausedUntil;) {
    pty.Signal(SIGWINCH);
    nanosleep(&step, nullptr);
  }
  EXPECT_LT(pty.Output().size(), FrameBytes / 2) << "the reader was not slow enough to test";
  const std::optional<int> status = pty.WaitForExit(10.0);
  ASSERT_TRUE(status.has_value()) << "the write hangs";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << "taken for stalled: " << DescribeStatus(*status);
  EXPECT_EQ(static_cast<size_t>(std::count(pty.Output().begin(), pty.Output().end(), 'x')),
            FrameBytes);
  EXPECT_TRUE(SameModes(pty.Modes(), pty.ModesBefore()));
}

// A deadly signal while the terminal is stalled and full: the restore string cannot get through,
// but the handler gives up on it quickly, sets the modes back and the program still dies by the
// signal. The child fills the terminal's buffer itself once the test has suspended the output.
TEST(TerminalBackEnd, SignalWhileTheTerminalIsStalledStillEndsPromptly) {
  PtyOptions options;
  options.childMain = []() {
    const std::unique_ptr<TerminalBackEnd> backEnd = OpenOnAlternateScreen();
    std::fputs("ready\n", stderr);
    while (backEnd->ReadInput().empty()) {
      backEnd->SleepUntil(backEnd->MonotonicSeconds() + 1.0, true);
    }
    const int terminal = open("/dev/tty", O_WRONLY | O_NONBLOCK);
    const std::string filler(4096, 'x');
    while (write(terminal, filler.data(), filler.size()) > 0) {
    }
    raise(SIGTERM);
    return 0;
  };
  PtyProcess pty(options);
  ASSERT_TRUE(pty.WaitForOutput("ready", 5.0));
  pty.SuspendOutput(true);
  ASSERT_TRUE(pty.Send("g"));
  const double start = Now();
  const std::optional<int> status = pty.WaitForExit(5.0);
  const double seconds = Now() - start;
  pty.SuspendOutput(false);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << DescribeStatus(*status);
  EXPECT_LT(seconds, 2.0);
  EXPECT_TRUE(SameModes(pty.Modes(), pty.ModesBefore()));
}

// Whether the process now blocks `number`: a handler of it blocks it until it returns.
bool Blocks(pid_t pid, int number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigBlk:")) {
      return ((std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1) != 0;
    }
  }
  return false;
}

// Waits, a millisecond at a time, until `condition` holds; false after `timeoutSeconds`.
bool Await(const std::function<bool()>& condition, double timeoutSeconds) {
  const timespec step{0, 1000 * 1000};
  for (const double until = Now() + timeoutSeconds; !condition();) {
    if (Now() > until) {
      return false;
    }
    nanosleep(&step, nullptr);
  }
  return true;
}

// A deadly signal while the write that leaves the alternate screen is held up by a terminal that
// takes nothing: the handler must know that the terminal may still be on the alternate screen, and
// leave it, though the renderer already counts it as left. The child fills the terminal with its
// output suspended and closes; the test signals once the child sleeps in the close's wait (the
// only place it can sleep after saying so), lets the output flow once the handler runs (it blocks
// its own signal meanwhile), and reads where the terminal ended.
TEST(TerminalBackEnd, SignalDuringTheWriteThatLeavesTheAlternateScreenLeavesIt) {
  PtyOptions options;
  options.stderrToFile = true;
  options.childMain = []() {
    const std::unique_ptr<TerminalBackEnd> backEnd = OpenOnAlternateScreen();
    const int terminal = open("/dev/tty", O_WRONLY | O_NONBLOCK);
    tcflow(terminal, TCOOFF);
    const std::string filler(4096, 'x');
    while (write(terminal, filler.data(), filler.size()) > 0) {
    }
    while (write(terminal, "x", 1) > 0) {
    }
    std::fputs("closing\n", stderr);
    backEnd->Close();
    return 0;
  };
  PtyProcess pty(options);
  const auto closing = [&pty] {
    std::ifstream file(pty.StderrFile());
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    return text.find("closing") != std::string::npos;
  };
  ASSERT_TRUE(Await(closing, 5.0)) << "the child never came to close";
  const pid_t child = pty.Pid();
  ASSERT_TRUE(Await([child] { return ProcessState(child) == 'S'; }, 2.0))
      << "the close never waits";
  pty.Signal(SIGTERM);
  const bool handling =
      Await([child] { return Blocks(child, SIGTERM) || ProcessState(child) == 'Z'; }, 2.0);
  pty.SuspendOutput(false);
  ASSERT_TRUE(handling) << "the signal was not taken";
  const std::optional<int> status = pty.WaitForExit(5.0);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << DescribeStatus(*status);
  ExpectTerminalGivenBack(pty);
}

// The sleep: a waiting key ends it only when keys should wake it, a resize ends it always and
// asks for one repaint. The child reports what it measured in its exit status, bit by bit.
TEST(TerminalBackEnd, SleepWakesForKeysOnlyWhenAskedAndForAResize) {
  PtyOptions options;
  options.childMain = []() {
    const std::unique_ptr<TerminalBackEnd> backEnd =
        OpenTerminalBackEnd(ColorChoice::Ansi16, ViewChoice::Full);
    int failures = 0;
    std::fputs("ready\n", stderr);
    // Wait for the test's key, then leave it unread.
    backEnd->SleepUntil(backEnd->MonotonicSeconds() + 5.0, true);
    double start = backEnd->MonotonicSeconds();
    backEnd->SleepUntil(start + 0.3, false);
    failures |= backEnd->MonotonicSeconds() - start < 0.29 ? 1 : 0;  // woke for the key
    start = backEnd->MonotonicSeconds();
    backEnd->SleepUntil(start + 3.0, true);
    failures |= backEnd->MonotonicSeconds() - start > 1.0 ? 2 : 0;  // did not wake for it
    failures |= backEnd->ReadInput() != "k" ? 4 : 0;
    failures |= backEnd->TakeRepaintRequest() ? 8 : 0;
    std::fputs("sleeping\n", stderr);
    start = backEnd->MonotonicSeconds();
    backEnd->SleepUntil(start + 5.0, false);
    failures |= backEnd->MonotonicSeconds() - start > 3.0 ? 16 : 0;  // the resize did not wake it
    failures |= !backEnd->TakeRepaintRequest() ? 32 : 0;
    failures |= backEnd->TakeRepaintRequest() ? 64 : 0;  // true only once
    const TerminalSize size = backEnd->Size();
    failures |= size.columns != 100 || size.rows != 40 ? 128 : 0;
    backEnd->Close();
    return failures;
  };
  PtyProcess pty(options);
  ASSERT_TRUE(pty.WaitForOutput("ready", 5.0));
  ASSERT_TRUE(pty.Send("k"));
  ASSERT_TRUE(pty.WaitForOutput("sleeping", 5.0));
  pty.Resize(40, 100);
  const std::optional<int> status = pty.WaitForExit(8.0);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  ExpectTerminalGivenBack(pty);
}

struct ResizeCase {
  const char* name;
  bool blockedAtStart;     // SIGWINCH blocked when the program starts, as a launcher may leave it
  bool resizedJustBefore;  // the child resizes its own window just before it sleeps
};

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }

class SleepAfterResize : public ::testing::TestWithParam<ResizeCase> {};

// A resize wakes a long sleep at once and asks for a repaint, however it meets the sleep. With
// SIGWINCH blocked from the start, only the sleep's own mask lets it in: a sleep that kept the
// mask it found would sleep on. Resized just before the sleep (the child sets its window's size
// itself, and the kernel's SIGWINCH is handled before the ioctl returns), the request is already
// there when the sleep decides to sleep: one that looked only for signals coming during the sleep
// would sleep to its end. Either fault shows as a sleep of the whole five seconds.
TEST_P(SleepAfterResize, EndsTheSleepAtOnceWithARepaintRequest) {
  const ResizeCase c = GetParam();
  PtyOptions options;
  options.childMain = [c]() {
    if (c.blockedAtStart) {
      sigset_t resize;
      sigemptyset(&resize);
      sigaddset(&resize, SIGWINCH);
      sigprocmask(SIG_BLOCK, &resize, nullptr);
    }
    const std::unique_ptr<TerminalBackEnd> backEnd =
        OpenTerminalBackEnd(ColorChoice::Ansi16, ViewChoice::Full);
    std::fputs("sleeping\n", stderr);
    if (c.resizedJustBefore) {
      const winsize larger{40, 100, 0, 0};
      ioctl(STDIN_FILENO, TIOCSWINSZ, &larger);
    }
    const double start = backEnd->MonotonicSeconds();
    backEnd->SleepUntil(start + 5.0, false);
    int failures = backEnd->MonotonicSeconds() - start > 2.5 ? 1 : 0;
    failures |= !backEnd->TakeRepaintRequest() ? 2 : 0;
    const TerminalSize size = backEnd->Size();
    failures |= size.columns != 100 || size.rows != 40 ? 4 : 0;
    backEnd->Close();
    return failures;
  };
  PtyProcess pty(options);
  if (!c.resizedJustBefore) {
    ASSERT_TRUE(pty.WaitForOutput("sleeping", 5.0));
    pty.Resize(40, 100);
  }
  const std::optional<int> status = pty.WaitForExit(8.0);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << DescribeStatus(*status) << " (1: slept on, 2: no repaint request, 4: the old size)";
  ExpectTerminalGivenBack(pty);
}

INSTANTIATE_TEST_SUITE_P(Resizes, SleepAfterResize,
                         ::testing::Values(ResizeCase{"SignalBlockedAtStart", true, false},
                                           ResizeCase{"ResizedJustBeforeTheSleep", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A long stream of typed keys, many times what the terminal's input buffer holds (so they come in
// pieces of a few kilobytes) and what the key queue keeps before it lets taken bytes go: the
// console gives every key once, in the order typed. The child polls as the menu does and writes
// the keys it got into a file, which the test compares with what was typed.
TEST(TerminalBackEnd, ALongStreamOfKeysGivesEveryKeyOnceInOrder) {
  constexpr size_t KeyCount = 256 * 1024;
  std::mt19937 generator(19);
  std::uniform_int_distribution<int> printable(0x21, 0x7E);
  std::string typed;
  for (size_t i = 0; i < KeyCount; ++i) {
    typed += static_cast<char>(printable(generator));
  }
  typed += '\r';  // Enter, the last key: the child stops there
  PtyOptions options;
  options.childMain = []() {
    const std::unique_ptr<TerminalBackEnd> backEnd =
        OpenTerminalBackEnd(ColorChoice::Ansi16, ViewChoice::Full);
    std::string keys;
    try {
      OpenConsole(*backEnd);
      std::fputs("ready\n", stderr);
      const double untilSeconds = backEnd->MonotonicSeconds() + 30.0;
      while (!keys.ends_with('\r') && backEnd->MonotonicSeconds() < untilSeconds) {
        const std::string key = PollKey();
        keys += key;
        if (key.empty()) {
          AwaitClockStepOrKey();
        }
      }
      CloseConsole(0);
    } catch (const ProgramEnd& end) {
      return CloseConsole(end.status);
    }
    std::ofstream("keys.txt", std::ios::binary) << keys;
    return 0;
  };
  PtyProcess pty(options);
  ASSERT_TRUE(pty.WaitForOutput("ready", 5.0));
  ASSERT_TRUE(pty.Send(typed, 30.0)) << "the keys were not all taken";
  const std::optional<int> status = pty.WaitForExit(40.0);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  std::ifstream file(pty.Directory() + "/keys.txt", std::ios::binary);
  const std::string keys((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(keys.size(), typed.size());
  const auto [got, sent] = std::mismatch(keys.begin(), keys.end(), typed.begin());
  EXPECT_TRUE(got == keys.end()) << "the keys differ from key " << (got - keys.begin());
}

// Closing is idempotent and gives back exactly what was found, also when called twice.
TEST(TerminalBackEnd, CloseTwiceGivesTheTerminalBackOnce) {
  PtyOptions options;
  options.childMain = []() {
    const std::unique_ptr<TerminalBackEnd> backEnd = OpenOnAlternateScreen();
    backEnd->Close();
    backEnd->Close();
    std::fputs("closed\n", stderr);
    return 0;
  };
  PtyProcess pty(options);
  const std::optional<int> status = pty.WaitForExit(5.0);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  ExpectTerminalGivenBack(pty);
  const std::string& output = pty.Output();
  const size_t leave = output.find("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  EXPECT_EQ(output.find("\x1b[?1049l", leave + 1), std::string::npos) << "restored twice";
}

struct ImageCase {
  const char* name;
  ViewChoice view;
  int xpixel;
  int ypixel;
  std::string answer;  // sent once the round has come; empty for no round
  std::string found;   // Images() as "protocol WxH"
};

void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.name; }

class Images : public ::testing::TestWithParam<ImageCase> {};

// The back end keeps what the round at start found, from the replies and the window's pixels, and
// reads the window's pixels anew whenever asked: here after the child set them itself, as a
// terminal does when its font changes.
TEST_P(Images, AreFoundAtStartAndTheWindowIsReadAnew) {
  const ImageCase& c = GetParam();
  PtyOptions options;
  options.xpixel = c.xpixel;
  options.ypixel = c.ypixel;
  options.stderrToFile = true;
  options.childMain = [view = c.view]() {
    const std::unique_ptr<TerminalBackEnd> backEnd = OpenTerminalBackEnd(ColorChoice::Ansi16, view);
    const ImageSupport images = backEnd->Images();
    const CellPixels before = backEnd->WindowCellPixels();
    winsize larger{50, 80, 1600, 1800};
    const int terminal = open("/dev/tty", O_RDWR);
    ioctl(terminal, TIOCSWINSZ, &larger);
    close(terminal);
    const CellPixels after = backEnd->WindowCellPixels();
    backEnd->Close();
    std::fprintf(stderr, "%s %s, window %s then %s\n", ProtocolName(images.protocol),
                 CellText(images.cell).c_str(), CellText(before).c_str(), CellText(after).c_str());
    return 0;
  };
  PtyProcess pty(options);
  if (!c.answer.empty()) {
    ASSERT_TRUE(pty.WaitForOutput("\x1b[c", 5.0)) << "no round";
    ASSERT_TRUE(pty.Send(c.answer));
  }
  const std::optional<int> status = pty.WaitForExit(5.0);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  EXPECT_EQ(pty.Output().find("\x1b[c") != std::string::npos, !c.answer.empty()) << "the round";
  std::ifstream file(pty.StderrFile(), std::ios::binary);
  const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string window =
      c.xpixel == 0 ? "0x0"
                    : CellText(CellPixelsFromWindow(80, 50, static_cast<uint16_t>(c.xpixel),
                                                    static_cast<uint16_t>(c.ypixel)));
  EXPECT_EQ(line, c.found + ", window " + window + " then 20x36\n");
}

// The replies as measured (xterm 379, its -ti vt340, mlterm 3.9.0, kitty 0.26.5), without the
// colour question's, which --colors 16 leaves out.
INSTANTIATE_TEST_SUITE_P(
    Terminals, Images,
    ::testing::Values(ImageCase{"Kitty", ViewChoice::Auto, 720, 900,
                                "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;c", "kitty 9x18"},
                      ImageCase{"MltermWithoutWindowPixels", ViewChoice::Pixel, 0, 0,
                                "\x1b[6;19;10t\x1b[?63;1;2;3;4;6;7;15;18;22;29c", "sixel 10x19"},
                      ImageCase{"XtermVt340", ViewChoice::Auto, 484, 654,
                                "\x1b[?63;1;2;4;6;9;15;16;22;28c", "sixel 6x13"},
                      ImageCase{"Xterm", ViewChoice::Auto, 484, 654,
                                "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "none 6x13"},
                      // A character view chosen: nothing is asked.
                      ImageCase{"FullViewChosen", ViewChoice::Full, 720, 900, "", "none 0x0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
