// The real demo binary on a pseudo-terminal: every quick way out gives the terminal back as it
// was found (the slave's modes, the cursor shown, the normal screen, the attributes reset) with
// the right exit status; each bad picture says its own report; stops and continues repaint; no
// terminal at all fails at once. Refusals of the system that a test cannot bring about run the
// demo as main does inside the test's child, with the picture file access refused.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "pc/ErrorCode.h"
#include "platform/TerminalBackEnd.h"
#include "scenes/RawImage.h"
#include "sequencer/Demo.h"
#include "tests/support/ErrorReports.h"
#include "tests/support/Pty.h"
#include "tools/VtermScreen.h"

namespace {

constexpr char Menu[] = "Enter your choise:";
constexpr char EnterAlternate[] = "\x1b[?1049h";
// The cursor hidden: the block screen has begun (the menu stands on the alternate screen too).
constexpr char BlockScreenShown[] = "\x1b[?25l";
constexpr char LeaveAlternate[] = "\x1b[?1049l";
constexpr char HitAnyKey[] = "Hit any key to return to system";
constexpr double StartSeconds = 5.0;  // generous for a sanitizer build on a busy machine
constexpr double EndSeconds = 5.0;

// The status a hang-up ends the demo with when SIGHUP itself does not (it was ignored).
constexpr int HangUpStatus = 129;

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
bool KilledBy(int status, int number) { return WIFSIGNALED(status) && WTERMSIG(status) == number; }

// What the demo's raw mode does with each flag of the modes it found.
enum class InRaw { Cleared, AsFound };

struct ModeFlag {
  const char* name;
  tcflag_t termios::*field;
  tcflag_t bit;
  InRaw inRaw;
};

// Keys come one by one, unechoed, as typed: CR stays CR, no flow control or literal-next, no
// stripping of the eighth bit; Ctrl+C, Ctrl+\ and Ctrl+Z still signal. Output goes out as the
// renderer wrote it, without LF made into CR LF; the rest of output processing is the user's.
constexpr ModeFlag ModeFlags[] = {
    {"ICRNL", &termios::c_iflag, ICRNL, InRaw::Cleared},
    {"INLCR", &termios::c_iflag, INLCR, InRaw::Cleared},
    {"IGNCR", &termios::c_iflag, IGNCR, InRaw::Cleared},
    {"IXON", &termios::c_iflag, IXON, InRaw::Cleared},
    {"ISTRIP", &termios::c_iflag, ISTRIP, InRaw::Cleared},
    {"IGNBRK", &termios::c_iflag, IGNBRK, InRaw::AsFound},
    {"BRKINT", &termios::c_iflag, BRKINT, InRaw::AsFound},
    {"IGNPAR", &termios::c_iflag, IGNPAR, InRaw::AsFound},
    {"PARMRK", &termios::c_iflag, PARMRK, InRaw::AsFound},
    {"INPCK", &termios::c_iflag, INPCK, InRaw::AsFound},
    {"IXANY", &termios::c_iflag, IXANY, InRaw::AsFound},
    {"IXOFF", &termios::c_iflag, IXOFF, InRaw::AsFound},
    {"IMAXBEL", &termios::c_iflag, IMAXBEL, InRaw::AsFound},
    {"IUTF8", &termios::c_iflag, IUTF8, InRaw::AsFound},
    {"ONLCR", &termios::c_oflag, ONLCR, InRaw::Cleared},
    {"OPOST", &termios::c_oflag, OPOST, InRaw::AsFound},
    {"OCRNL", &termios::c_oflag, OCRNL, InRaw::AsFound},
    {"ONOCR", &termios::c_oflag, ONOCR, InRaw::AsFound},
    {"ONLRET", &termios::c_oflag, ONLRET, InRaw::AsFound},
    {"ICANON", &termios::c_lflag, ICANON, InRaw::Cleared},
    {"ECHO", &termios::c_lflag, ECHO, InRaw::Cleared},
    {"ECHONL", &termios::c_lflag, ECHONL, InRaw::Cleared},
    {"IEXTEN", &termios::c_lflag, IEXTEN, InRaw::Cleared},
    {"ISIG", &termios::c_lflag, ISIG, InRaw::AsFound},
    {"ECHOE", &termios::c_lflag, ECHOE, InRaw::AsFound},
    {"ECHOK", &termios::c_lflag, ECHOK, InRaw::AsFound},
    {"ECHOCTL", &termios::c_lflag, ECHOCTL, InRaw::AsFound},
    {"ECHOKE", &termios::c_lflag, ECHOKE, InRaw::AsFound},
    {"NOFLSH", &termios::c_lflag, NOFLSH, InRaw::AsFound},
    {"TOSTOP", &termios::c_lflag, TOSTOP, InRaw::AsFound},
};

// Modes a user may have left the terminal in: each flag the demo clears is set, and some that it
// keeps stand away from a new terminal's, as do the read's minimum and timeout, so that a mode
// made up instead of taken from what was found shows.
void UnusualModes(termios& modes) {
  modes.c_iflag |= ICRNL | INLCR | IGNCR | IXON | ISTRIP | IXANY | IXOFF | IMAXBEL;
  modes.c_lflag |= ECHONL | NOFLSH;
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 5;
  modes.c_cc[VERASE] = '\b';
}

// The terminal in the demo's raw mode, flag by flag, against the modes it was found in.
void ExpectRawModes(const PtyProcess& pty) {
  const termios now = pty.Modes();
  const termios& found = pty.ModesBefore();
  for (const ModeFlag& flag : ModeFlags) {
    const bool expected = flag.inRaw == InRaw::AsFound && (found.*flag.field & flag.bit) != 0;
    EXPECT_EQ((now.*flag.field & flag.bit) != 0, expected) << flag.name << " in raw mode";
  }
  EXPECT_EQ(now.c_cflag, found.c_cflag) << "c_cflag in raw mode";
  EXPECT_EQ(now.c_cc[VMIN], 1) << "VMIN: each key as it comes";
  EXPECT_EQ(now.c_cc[VTIME], 0) << "VTIME: no timer on a read";
  for (size_t i = 0; i < NCCS; ++i) {
    if (i != VMIN && i != VTIME) {
      EXPECT_EQ(now.c_cc[i], found.c_cc[i]) << "c_cc[" << i << "] in raw mode";
    }
  }
}

// The terminal given back in exactly the modes it was found in, flag by flag.
void ExpectModesAsFound(const PtyProcess& pty) {
  const termios now = pty.Modes();
  const termios& found = pty.ModesBefore();
  for (const ModeFlag& flag : ModeFlags) {
    EXPECT_EQ(now.*flag.field & flag.bit, found.*flag.field & flag.bit)
        << flag.name << " given back";
  }
  EXPECT_EQ(now.c_iflag, found.c_iflag);
  EXPECT_EQ(now.c_oflag, found.c_oflag);
  EXPECT_EQ(now.c_cflag, found.c_cflag);
  EXPECT_EQ(now.c_lflag, found.c_lflag);
  for (size_t i = 0; i < NCCS; ++i) {
    EXPECT_EQ(now.c_cc[i], found.c_cc[i]) << "c_cc[" << i << "] given back";
  }
  EXPECT_EQ(cfgetispeed(&now), cfgetispeed(&found));
  EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&found));
}

// Waits until `text` has come after `from` and the frame that brought it is complete: the read
// may split one refresh, which ends with the end of synchronised output.
bool WaitForFrame(PtyProcess& pty, std::string_view text, size_t from = 0) {
  return pty.WaitFor(
      [&](const std::string& output) {
        return output.find(text, from) != std::string::npos && output.ends_with("\x1b[?2026l");
      },
      StartSeconds);
}

std::unique_ptr<PtyProcess> StartAtMenu(const PtyOptions& options = PtyOptions{}) {
  auto pty = std::make_unique<PtyProcess>(options);
  EXPECT_TRUE(WaitForFrame(*pty, Menu)) << "no menu; output: " << pty->Output();
  return pty;
}

// "2" starts the pictures: the block screen, on the alternate screen as the menu was.
void GoToBlockScreen(PtyProcess& pty) {
  const size_t mark = pty.Output().size();
  ASSERT_TRUE(pty.Send("2"));
  ASSERT_TRUE(pty.WaitForOutput(BlockScreenShown, StartSeconds, mark)) << pty.Output();
}

TEST(TerminalEndToEnd, KeyStopShowsTheBlackBlockScreenAndGivesTheTerminalBack) {
  auto pty = StartAtMenu();
  ExpectRawModes(*pty);
  EXPECT_EQ(pty->StatusFlags(), pty->StatusFlagsBefore())
      << "the shell's file status flags changed";
  // The second key is already waiting when the block screen is first presented.
  ASSERT_TRUE(pty->Send("2x"));
  const std::optional<int> status = pty->WaitForExit(EndSeconds);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
  ExpectTerminalGivenBack(*pty);

  // What the alternate screen showed just before the demo left it: 80 x 50 black cells.
  const std::string& output = pty->Output();
  const size_t leave = output.rfind(LeaveAlternate);
  ASSERT_NE(leave, std::string::npos);
  ASSERT_NE(output.find(EnterAlternate), std::string::npos);
  VtermScreen screen(50, 80);
  screen.Feed(std::string_view(output).substr(0, leave));
  ASSERT_TRUE(screen.OnAlternateScreen());
  int notBlack = 0;
  for (int row = 1; row <= 50; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const VtermCell cell = screen.At(row, column);
      const bool black = (cell.glyph == U'\u2588' && cell.ink.vga == 0) ||
                         (cell.glyph == U' ' && cell.paper.vga == 0);
      notBlack += black ? 0 : 1;
    }
  }
  EXPECT_EQ(notBlack, 0);
}

// On a terminal found in modes of its user's own, the demo's raw mode flag by flag, and the modes
// found given back exactly on each way out: the demo's end, a deadly signal (from its handler),
// and a stop, after which a continue takes the raw mode again.
TEST(TerminalEndToEnd, RawModesFlagByFlagAndTheFoundModesGivenBackOnEveryWayOut) {
  enum class WayOut { KeyStop, Signal, StopAndContinue };
  for (const WayOut wayOut : {WayOut::KeyStop, WayOut::Signal, WayOut::StopAndContinue}) {
    SCOPED_TRACE(wayOut == WayOut::KeyStop  ? "key stop"
                 : wayOut == WayOut::Signal ? "SIGTERM"
                                            : "Ctrl+Z and fg");
    PtyOptions options;
    options.startModes = UnusualModes;
    options.jobControl = wayOut == WayOut::StopAndContinue;
    auto pty = StartAtMenu(options);
    ASSERT_NE(pty->ModesBefore().c_iflag & ISTRIP, 0u) << "the terminal was not found unusual";
    ExpectRawModes(*pty);
    if (wayOut == WayOut::StopAndContinue) {
      ASSERT_TRUE(pty->Send("\x1a"));
      ASSERT_EQ(pty->WaitForJobStop(EndSeconds), std::optional<int>(SIGTSTP));
      ExpectModesAsFound(*pty);
      const size_t mark = pty->Output().size();
      pty->ForegroundJob();
      ASSERT_TRUE(WaitForFrame(*pty, Menu, mark)) << "no redraw after fg";
      ExpectRawModes(*pty);
    }
    if (wayOut == WayOut::Signal) {
      pty->Signal(SIGTERM);
    } else {
      ASSERT_TRUE(pty->Send("2x"));
    }
    const std::optional<int> status = pty->WaitForExit(EndSeconds);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(wayOut == WayOut::Signal ? KilledBy(*status, SIGTERM) : ExitedWith(*status, 0))
        << DescribeStatus(*status);
    ExpectModesAsFound(*pty);
  }
}

struct SignalCase {
  const char* name;
  int number;
  std::string typed;  // sent as keys instead of kill(), when not empty
  bool onBlockScreen;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

std::string CaseName(const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; }

class DeadlySignal : public ::testing::TestWithParam<SignalCase> {};

// The demo restores the terminal and dies by the very signal, so the shell sees it.
TEST_P(DeadlySignal, RestoresAndDiesByIt) {
  const SignalCase& c = GetParam();
  PtyOptions options;
  options.linkPictures = false;  // the block screen then waits at the error report
  auto pty = StartAtMenu(options);
  if (c.onBlockScreen) {
    GoToBlockScreen(*pty);
  }
  if (c.typed.empty()) {
    pty->Signal(c.number);
  } else {
    ASSERT_TRUE(pty->Send(c.typed));
  }
  const std::optional<int> status = pty->WaitForExit(EndSeconds);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(KilledBy(*status, c.number)) << DescribeStatus(*status);
  ExpectTerminalGivenBack(*pty);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, DeadlySignal,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT, "\x03", false},
                                           SignalCase{"CtrlCOnBlocks", SIGINT, "\x03", true},
                                           SignalCase{"CtrlBackslash", SIGQUIT, "\x1c", true},
                                           SignalCase{"Term", SIGTERM, "", false},
                                           SignalCase{"TermOnBlocks", SIGTERM, "", true},
                                           SignalCase{"HupOnBlocks", SIGHUP, "", true},
                                           SignalCase{"QuitOnBlocks", SIGQUIT, "", true},
                                           SignalCase{"SegvOnBlocks", SIGSEGV, "", true},
                                           SignalCase{"AbrtOnBlocks", SIGABRT, "", true},
                                           SignalCase{"BusOnBlocks", SIGBUS, "", true}),
                         CaseName);

// A missing picture: the report on the block screen, a wait for a key, status 255, and after the
// terminal is given back (which wipes the 50-row screen) the report once more on stderr.
TEST(TerminalEndToEnd, ErrorReportWaitsForAKeyAndEndsWith255) {
  PtyOptions options;
  options.linkPictures = false;
  auto pty = StartAtMenu(options);
  GoToBlockScreen(*pty);
  ASSERT_TRUE(WaitForFrame(*pty, HitAnyKey)) << pty->Output();
  EXPECT_NE(pty->Output().find("File not found in module "), std::string::npos);
  EXPECT_FALSE(pty->WaitForExit(0.3).has_value()) << "ended without waiting for a key";
  // Keys that come during the report's short pause are thrown away; keep typing until one counts.
  std::optional<int> status;
  for (int attempt = 0; attempt < 50 && !status; ++attempt) {
    ASSERT_TRUE(pty->Send(" "));
    status = pty->WaitForExit(0.1);
  }
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(ExitedWith(*status, 255)) << DescribeStatus(*status);
  ExpectTerminalGivenBack(*pty);
  const std::string& output = pty->Output();
  const size_t leave = output.rfind(LeaveAlternate);
  ASSERT_NE(leave, std::string::npos);
  EXPECT_NE(output.find("File not found in module ", leave), std::string::npos)
      << output.substr(leave);
}

// With stdout redirected the demo still shows on the terminal, reports the error without
// waiting for a key, and writes nothing into the file.
TEST(TerminalEndToEnd, RedirectedStdoutStillShowsAndErrorEndsAtOnce) {
  PtyOptions options;
  options.linkPictures = false;
  options.stdoutToFile = true;
  auto pty = StartAtMenu(options);
  GoToBlockScreen(*pty);
  const std::optional<int> status = pty->WaitForExit(EndSeconds);
  ASSERT_TRUE(status.has_value()) << "waited although stdout is not a terminal";
  EXPECT_TRUE(ExitedWith(*status, 255)) << DescribeStatus(*status);
  EXPECT_NE(pty->Output().find("File not found in module "), std::string::npos);
  EXPECT_EQ(pty->Output().find(HitAnyKey), std::string::npos);
  ExpectTerminalGivenBack(*pty);
  EXPECT_EQ(std::filesystem::file_size(pty->StdoutFile()), 0u);
}

struct BadPicture {
  const char* name;
  const char* picture;  // the file it takes the place of
  // Lays out what stands in the picture's place, after the picture is removed; nullptr keeps the
  // picture, and the demo then runs in the test's child with the file access refused below.
  void (*make)(const std::string& path);
  bool whileRunning;  // made after "2", before the file is due
  ErrorCode code;
  const char* why;          // what the line after the report says of the file
  int refusedErrno = 0;     // with make nullptr: the errno that the picture's open or read gets
  bool refuseRead = false;  // the read fails, not the open
};

void PrintTo(const BadPicture& c, std::ostream* out) { *out << c.name; }

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void MakeNothing(const std::string&) {}
void MakeWithMark(const std::string& path) { WriteBytes(path, std::string(3999, '\x07') + '\x1a'); }
void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }
void MakeDirectory(const std::string& path) { std::filesystem::create_directory(path); }
void MakeTooLong(const std::string& path) { WriteBytes(path, std::string(32768, '\x07')); }
void MakeEndless(const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }

// In the child that runs the demo itself: the refused picture's open, or every read of it, fails
// with the chosen errno, as a permission, a lock or a failing disk would make it. A test cannot
// have the system refuse it: the tests may run as root, who reads every file.
std::string refusedPicture;
int refusedErrno = 0;
bool refuseRead = false;
int refusedDescriptor = -1;

int RefusingOpen(const char* path, int flags) {
  const int descriptor = SystemPictureFileAccess().open(path, flags);
  if (descriptor >= 0 && refusedPicture == path) {
    if (!refuseRead) {
      close(descriptor);
      errno = refusedErrno;
      return -1;
    }
    refusedDescriptor = descriptor;
  }
  return descriptor;
}

ssize_t RefusingRead(int descriptor, void* bytes, size_t count) {
  if (descriptor == refusedDescriptor) {
    errno = refusedErrno;
    return -1;
  }
  return SystemPictureFileAccess().read(descriptor, bytes, count);
}

// The demo as main runs it, on the same terminal, with the picture file access refused.
int RunDemoWithRefusedPicture(const BadPicture& c) {
  refusedPicture = c.picture;
  refusedErrno = c.refusedErrno;
  refuseRead = c.refuseRead;
  UsePictureFileAccess(PictureFileAccess{RefusingOpen, RefusingRead});
  std::unique_ptr<TerminalBackEnd> terminal;
  try {
    terminal = OpenTerminalBackEnd();
    OpenConsole(*terminal);
    RunDemo();
  } catch (const ProgramEnd& end) {
    return CloseConsole(end.status);
  }
  return 0;
}

class PictureFailure : public ::testing::TestWithParam<BadPicture> {};

// Whatever stands in a picture's place, the demo ends with 255 within a second of the moment the
// file is due, and nothing hangs. Stdout goes to a file, so there is no key wait: the mode set
// back at once wipes the report off the block screen, and what the viewer reads is the report
// said on standard error, word for word, the one of that case, and a line that says why.
TEST_P(PictureFailure, ShowsItsOwnReportAndEndsAtOnce) {
  const BadPicture c = GetParam();
  PtyOptions options;
  options.stdoutToFile = true;
  options.stderrToFile = true;
  if (c.make == nullptr) {
    options.childMain = [c]() { return RunDemoWithRefusedPicture(c); };
  }
  auto pty = StartAtMenu(options);
  const std::string path = pty->Directory() + "/" + c.picture;
  if (c.make != nullptr) {
    std::filesystem::remove(path);
  }
  if (c.make != nullptr && !c.whileRunning) {
    c.make(path);
  }
  ASSERT_TRUE(pty->Send("2"));
  const double start = Now();
  if (c.make != nullptr && c.whileRunning) {
    c.make(path);
  }
  const std::optional<int> status = pty->WaitForExit(EndSeconds);
  const double seconds = Now() - start;
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(ExitedWith(*status, 255)) << DescribeStatus(*status);
  // gubbe2.raw is due half a second after the first frame.
  EXPECT_LT(seconds, c.whileRunning ? 1.5 : 1.0);
  ExpectTerminalGivenBack(*pty);

  std::ifstream standardError(pty->StderrFile());
  const std::string said((std::istreambuf_iterator<char>(standardError)),
                         std::istreambuf_iterator<char>());
  // After the report, which file failed, where and why; the program itself also says where it
  // looks for pictures (the test's child, which runs the demo as main does, looks nowhere else).
  const std::string folder = std::filesystem::canonical(pty->Directory()).string();
  std::string explanation =
      std::string("quiet-rain: cannot read ") + c.picture + " in " + folder + ": " + c.why;
  if (c.make != nullptr) {
    const std::filesystem::path build = std::filesystem::canonical(QUIET_RAIN_BINARY).parent_path();
    explanation += "; pictures are looked for in the current directory (" + folder + "), " +
                   (build.parent_path() / "share/quiet-rain").string() + ", " +
                   (build / "pictures").string();
  }
  EXPECT_EQ(said, ReportLineOf(c.code) + "\n" + explanation + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    InPlaceOfAPicture, PictureFailure,
    ::testing::Values(BadPicture{"Missing", "gubbe1.raw", MakeNothing, false,
                                 ErrorCode::FileNotFound, "No such file or directory"},
                      BadPicture{"Byte26", "gubbe1.raw", MakeWithMark, false,
                                 ErrorCode::InputPastEndOfFile,
                                 "it holds the byte 26, which ends a file's data"},
                      BadPicture{"Fifo", "gubbe1.raw", MakeFifo, false,
                                 ErrorCode::PathFileAccessError, "not a regular file"},
                      BadPicture{"Directory", "gubbe1.raw", MakeDirectory, false,
                                 ErrorCode::PathFileAccessError, "not a regular file"},
                      BadPicture{"TooLong", "gubbe1.raw", MakeTooLong, false, ErrorCode::Overflow,
                                 "32768 bytes, more than a picture can be"},
                      BadPicture{"LinkToDevZero", "gubbe1.raw", MakeEndless, false,
                                 ErrorCode::PathFileAccessError, "not a regular file"},
                      BadPicture{"DeletedWhileRunning", "gubbe2.raw", MakeNothing, true,
                                 ErrorCode::FileNotFound, "No such file or directory"},
                      BadPicture{"Unreadable", "gubbe1.raw", nullptr, false,
                                 ErrorCode::PathFileAccessError, "Permission denied", EACCES},
                      BadPicture{"NoFreeHandle", "gubbe1.raw", nullptr, false,
                                 ErrorCode::TooManyFiles, "Too many open files", EMFILE},
                      BadPicture{"LockedWhileRead", "gubbe1.raw", nullptr, false,
                                 ErrorCode::PermissionDenied, "Resource temporarily unavailable",
                                 EAGAIN, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Closing the master hangs the terminal up. The demo leads the session here, so the kernel
// sends it SIGHUP; ignoring that (nohup), it notices the hang-up at its next poll or write and
// ends with its hang-up status instead of spinning on "no key". With the pictures there, the
// block screen is the guy scene, which sleeps between frames without polling the keyboard.
TEST(TerminalEndToEnd, HangUpEndsTheDemo) {
  for (const bool onBlockScreen : {false, true}) {
    for (const bool sighupIgnored : {false, true}) {
      SCOPED_TRACE(std::string(onBlockScreen ? "block screen" : "menu") +
                   (sighupIgnored ? ", SIGHUP ignored" : ""));
      PtyOptions options;
      if (sighupIgnored) {
        options.ignoredSignals = {SIGHUP};
      }
      auto pty = StartAtMenu(options);
      if (onBlockScreen) {
        GoToBlockScreen(*pty);
      }
      pty->HangUp();
      const std::optional<int> status = pty->WaitForExit(EndSeconds);
      ASSERT_TRUE(status.has_value()) << "still running after the hang-up";
      if (sighupIgnored) {
        EXPECT_TRUE(ExitedWith(*status, HangUpStatus)) << DescribeStatus(*status);
      } else {
        EXPECT_TRUE(KilledBy(*status, SIGHUP)) << DescribeStatus(*status);
      }
    }
  }
}

TEST(TerminalEndToEnd, NoTerminalAtAllFailsAtOnceWithOneLine) {
  const PlainRun run = RunWithoutTerminal(EndSeconds);
  EXPECT_TRUE(ExitedWith(run.status, 255)) << DescribeStatus(run.status);
  EXPECT_LT(run.seconds, 2.0);
  ASSERT_FALSE(run.standardError.empty());
  EXPECT_EQ(run.standardError.find('\n'), run.standardError.size() - 1) << run.standardError;
  EXPECT_NE(run.standardError.find("terminal"), std::string::npos) << run.standardError;
}

// Started without a controlling terminal, on a terminal that is its standard input and output
// all the same (`setsid quiet-rain`, `su user -c quiet-rain`): the demo plays there, a key ends
// the pictures, and Ctrl+C, whose signal would go to the job that owns the terminal instead, still
// ends the demo by its signal. The terminal is given back either way.
struct WithoutControlCase {
  const char* name;
  const char* keys;
  bool pictures;  // the keys come once the pictures show, or at the menu
  int signal;     // the signal that ends the demo, or 0 for a key stop
};

void PrintTo(const WithoutControlCase& c, std::ostream* out) { *out << c.name; }

class WithoutControllingTerminal : public ::testing::TestWithParam<WithoutControlCase> {};

TEST_P(WithoutControllingTerminal, PlaysOnTheStandardTerminalAndEndsAsOnAnyOther) {
  const WithoutControlCase c = GetParam();
  PtyOptions options;
  options.controllingTerminal = false;
  auto pty = StartAtMenu(options);
  EXPECT_EQ(pty->Modes().c_lflag & ISIG, 0u) << "the terminal would send the signals elsewhere";
  if (c.pictures) {
    GoToBlockScreen(*pty);
  }
  ASSERT_TRUE(pty->Send(c.keys));
  const std::optional<int> status = pty->WaitForExit(EndSeconds);
  ASSERT_TRUE(status.has_value()) << "still running";
  if (c.signal == 0) {
    EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
  } else {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << DescribeStatus(*status);
  }
  ExpectTerminalGivenBack(*pty);
}

INSTANTIATE_TEST_SUITE_P(
    Setsid, WithoutControllingTerminal,
    ::testing::Values(WithoutControlCase{"KeyInThePictures", "x", true, 0},
                      WithoutControlCase{"CtrlCInThePictures", "\x03", true, SIGINT},
                      WithoutControlCase{"CtrlBackslashAtTheMenu", "\x1c", false, SIGQUIT}),
    [](const auto& info) { return std::string(info.param.name); });

// A megabyte of random bytes right after "2": the first key in it stops the pictures at the
// first presentation. The terminal's signal characters are left out (they are the signal tests).
TEST(TerminalEndToEnd, InputFloodEndsAtTheNextPoll) {
  auto pty = StartAtMenu();
  std::mt19937 generator(20240601);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string flood = "2";
  const termios modes = pty->Modes();
  while (flood.size() < (1 << 20)) {
    const auto value = static_cast<unsigned char>(byte(generator));
    if (value == modes.c_cc[VINTR] || value == modes.c_cc[VQUIT] || value == modes.c_cc[VSUSP]) {
      continue;
    }
    flood += static_cast<char>(value);
  }
  const size_t taken = pty->Flood(flood, EndSeconds);
  EXPECT_GT(taken, 1u);
  const std::optional<int> status = pty->WaitForExit(EndSeconds);
  ASSERT_TRUE(status.has_value()) << "still running after the flood";
  EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
  ExpectTerminalGivenBack(*pty);
}

// What a cell looks like: a space and a full block are one solid colour, whichever way it is made.
struct Look {
  char32_t glyph;
  VtermColor ink;
  VtermColor paper;
  bool blink;
  bool operator==(const Look&) const = default;
};

Look LookOf(const VtermCell& cell) {
  if (cell.glyph == U' ') {
    return Look{U' ', cell.paper, cell.paper, false};
  }
  if (cell.glyph == U'\u2588') {
    return Look{U' ', cell.ink, cell.ink, cell.blink};
  }
  return Look{cell.glyph, cell.ink, cell.paper, cell.blink};
}

// Where two terminal screens differ, or "" when they show the same.
std::string ScreenDifference(const VtermScreen& a, const VtermScreen& b) {
  if (a.OnAlternateScreen() != b.OnAlternateScreen() || a.CursorVisible() != b.CursorVisible()) {
    return "screen or cursor visibility";
  }
  for (int row = 1; row <= a.Rows(); ++row) {
    for (int column = 1; column <= a.Columns(); ++column) {
      if (!(LookOf(a.At(row, column)) == LookOf(b.At(row, column)))) {
        return "row " + std::to_string(row) + " column " + std::to_string(column);
      }
    }
  }
  return "";
}

// Ctrl+Z from a job-control session: the terminal is given back while the demo is stopped, and
// `fg` takes it again, on the screen it was on, and draws everything anew: the bytes after `fg`
// alone bring a fresh terminal to the picture shown before the stop.
TEST(TerminalEndToEnd, CtrlZGivesTheTerminalBackAndFgRedraws) {
  for (const bool onBlockScreen : {false, true}) {
    SCOPED_TRACE(onBlockScreen ? "block screen" : "menu");
    PtyOptions options;
    options.linkPictures = false;  // the block screen then waits at the error report
    options.jobControl = true;
    auto pty = StartAtMenu(options);
    if (onBlockScreen) {
      GoToBlockScreen(*pty);
      ASSERT_TRUE(WaitForFrame(*pty, HitAnyKey));
    }
    VtermScreen beforeStop(50, 80);
    beforeStop.Feed(pty->Output());
    ASSERT_TRUE(pty->Send("\x1a"));
    const std::optional<int> stop = pty->WaitForJobStop(EndSeconds);
    ASSERT_EQ(stop, std::optional<int>(SIGTSTP));
    ExpectTerminalGivenBack(*pty);

    const size_t mark = pty->Output().size();
    pty->ForegroundJob();
    std::string difference;
    EXPECT_TRUE(pty->WaitFor(
        [&](const std::string& output) {
          VtermScreen afterFg(50, 80);
          afterFg.Feed(std::string_view(output).substr(mark));
          difference = ScreenDifference(beforeStop, afterFg);
          return difference.empty();
        },
        StartSeconds))
        << "no full redraw after fg: differs at " << difference;
    ExpectRawModes(*pty);

    pty->Signal(SIGTERM);
    const std::optional<int> status = pty->WaitForExit(EndSeconds);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(KilledBy(*status, SIGTERM)) << DescribeStatus(*status);
    ExpectTerminalGivenBack(*pty);
  }
}

// The demo as the leader of its own session (as `xterm -e` or `setsid` start it) is an orphaned
// process group: the kernel drops the stop after Ctrl+Z. The demo must then take the terminal
// back at once instead of running on in the modes it gave back.
TEST(TerminalEndToEnd, CtrlZThatCannotStopKeepsTheDemoRunningInRawMode) {
  auto pty = StartAtMenu();
  const size_t mark = pty->Output().size();
  ASSERT_TRUE(pty->Send("\x1a"));
  EXPECT_TRUE(WaitForFrame(*pty, Menu, mark)) << "no redraw after the dropped stop";
  ExpectRawModes(*pty);
  ASSERT_TRUE(pty->Send("2x"));
  const std::optional<int> status = pty->WaitForExit(EndSeconds);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
  ExpectTerminalGivenBack(*pty);
}

// Started with `&`, the demo stops at its first change of the terminal's modes (SIGTTOU),
// leaving the terminal alone, and runs normally once brought to the foreground.
TEST(TerminalEndToEnd, StartedInTheBackgroundWaitsForFg) {
  PtyOptions options;
  options.jobControl = true;
  options.background = true;
  PtyProcess pty(options);
  const std::optional<int> stop = pty.WaitForJobStop(StartSeconds);
  ASSERT_EQ(stop, std::optional<int>(SIGTTOU));
  EXPECT_TRUE(SameModes(pty.Modes(), pty.ModesBefore()));
  EXPECT_EQ(pty.Output(), "");
  pty.ForegroundJob();
  ASSERT_TRUE(pty.WaitForOutput(Menu, StartSeconds)) << pty.Output();
  ASSERT_TRUE(pty.Send("2x"));
  const std::optional<int> status = pty.WaitForExit(EndSeconds);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
  ExpectTerminalGivenBack(pty);
}

// A stop from outside (SIGSTOP, which cannot be caught) and a resize both end in a full redraw.
TEST(TerminalEndToEnd, ExternalStopAndResizeRedraw) {
  auto pty = StartAtMenu();
  pty->Signal(SIGSTOP);
  ASSERT_EQ(pty->WaitForStop(EndSeconds), std::optional<int>(SIGSTOP));
  size_t mark = pty->Output().size();
  pty->Signal(SIGCONT);
  EXPECT_TRUE(pty->WaitForOutput(Menu, StartSeconds, mark)) << "no redraw after SIGCONT";
  ExpectRawModes(*pty);

  mark = pty->Output().size();
  pty->Resize(50, 100);
  EXPECT_TRUE(pty->WaitForOutput(Menu, StartSeconds, mark)) << "no redraw after a resize";

  ASSERT_TRUE(pty->Send("2x"));
  const std::optional<int> status = pty->WaitForExit(EndSeconds);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
  ExpectTerminalGivenBack(*pty);
}

}  // namespace
