// The demo on a pseudo-terminal driven as a hostile or failing terminal would drive it: deadly
// signals from outside at random moments leave nothing in the terminal's input for the shell;
// the openers of control strings typed in the pictures lose no key after them; a terminal that
// stops reading in the pixel view is given back all the same; and a flood of typed bytes at the
// menu neither grows the program nor holds up the "2" typed after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Pty.h"
#include "tests/support/WatchedDemo.h"
#include "tools/VtermScreen.h"

namespace {

constexpr std::string_view Menu = "Enter your choise:";
constexpr std::string_view Da1Query = "\x1b[c";
constexpr std::string_view AlternateScreen = "\x1b[?1049h";
constexpr std::string_view BlockScreenShown = "\x1b[?25l";
// A VT340-like terminal: sixel graphics in its attributes, cells of 8 x 16 pixels.
constexpr std::string_view SixelTerminalAnswer = "\x1b[6;16;8t\x1b[?63;1;2;4;6;9;15;16;22;28c";
constexpr std::string_view SixelImage = "\x1bP0;1;0q";
constexpr double WaitSeconds = 5.0;

void SleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const unsigned char byte : bytes) {
    text += byte >= 0x20 && byte < 0x7F ? std::string(1, static_cast<char>(byte))
                                        : "\\x" + std::to_string(byte);
  }
  return text;
}

// One deadly signal from outside at a moment between the start (the round of questions) and the
// first seconds of the pictures, on a terminal that answers every question as a real one does.
struct SignalTrial {
  int number;
  double afterSeconds;
};

void RunSignalTrial(const SignalTrial& trial) {
  PtyOptions options;
  options.arguments = {"--play"};
  options.answerDeviceAttributes = true;
  PtyProcess pty(options);
  for (const double until = MonotonicNow() + trial.afterSeconds; MonotonicNow() < until;) {
    pty.WaitFor([](const std::string&) { return false; }, 0.01);  // read and answer meanwhile
  }
  pty.Signal(trial.number);
  const std::optional<int> status = pty.WaitForExit(WaitSeconds);
  ASSERT_TRUE(status.has_value()) << "still running after signal " << trial.number;
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == trial.number) << DescribeStatus(*status);
  EXPECT_EQ(Escaped(pty.UnreadInput()), "")
      << "left for the shell after signal " << trial.number << " at " << trial.afterSeconds << " s";
  ExpectTerminalGivenBack(pty);
}

// A hundred deadly signals, kill's and the keyboard's, at random moments: after each the
// terminal's input holds nothing (no key was typed), and the terminal is as it was.
TEST(HostileInput, DeadlySignalsLeaveNothingForTheShell) {
  constexpr int Trials = 100;
  constexpr int Parallel = 10;
  const std::vector<int> deadly{SIGTERM, SIGINT, SIGHUP, SIGQUIT};
  std::mt19937 generator(29);
  std::uniform_int_distribution<size_t> pick(0, deadly.size() - 1);
  std::uniform_real_distribution<double> moment(0.0, 3.0);
  std::vector<SignalTrial> trials;
  for (int i = 0; i < Trials; ++i) {
    trials.push_back(SignalTrial{deadly[pick(generator)], moment(generator)});
  }
  std::vector<std::thread> runners;
  for (int lane = 0; lane < Parallel; ++lane) {
    runners.emplace_back([&trials, lane] {
      for (size_t i = static_cast<size_t>(lane); i < trials.size(); i += Parallel) {
        RunSignalTrial(trials[i]);
      }
    });
  }
  for (std::thread& runner : runners) {
    runner.join();
  }
}

// The demo in the guy: the pictures are on, their first refreshes read.
std::unique_ptr<PtyProcess> StartInTheGuy() {
  PtyOptions options;
  options.arguments = {"--play"};
  auto pty = std::make_unique<PtyProcess>(options);
  EXPECT_TRUE(pty->WaitForOutput(AlternateScreen, WaitSeconds)) << "no pictures";
  pty->WaitFor([](const std::string&) { return false; }, 1.0);
  return pty;
}

struct OpenerCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const OpenerCase& c, std::ostream* out) { *out << c.name; }

class TypedOpener : public ::testing::TestWithParam<OpenerCase> {};

// What looks like the start of a reply, typed (Alt+Shift+P, Alt+], ...) or left by a terminal,
// then "q" a moment later: the demo ends at the latest at the first presentation after the "q",
// as it does after a "q" alone. The guy presents a frame every 0.55 s, and the keys are read there.
TEST_P(TypedOpener, LosesNoKeyAfterIt) {
  auto pty = StartInTheGuy();
  ASSERT_TRUE(pty->Send(GetParam().bytes));
  pty->WaitFor([](const std::string&) { return false; }, 0.3);
  ASSERT_TRUE(pty->Send("q"));
  const double typedSeconds = MonotonicNow();
  const std::optional<int> status = pty->WaitForExit(WaitSeconds);
  const double seconds = MonotonicNow() - typedSeconds;
  ASSERT_TRUE(status.has_value()) << "the demo plays on after the q";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  // The demo ends at the first presentation after the key, 0.55 s at most in the guy; the bound
  // leaves room for a busy machine, and a key lost is never read at all.
  EXPECT_LT(seconds, 2.0);
  std::printf("%s then q: the demo ended %.3f s after the q\n", GetParam().name, seconds);
  ExpectTerminalGivenBack(*pty);
}

INSTANTIATE_TEST_SUITE_P(Openers, TypedOpener,
                         ::testing::Values(OpenerCase{"Dcs", "\x1bP"}, OpenerCase{"Osc", "\x1b]"},
                                           OpenerCase{"Apc", "\x1b_"}, OpenerCase{"Sos", "\x1bX"},
                                           OpenerCase{"Pm", "\x1b^"},
                                           OpenerCase{"CutCsi", "\x1b[?64;1"},
                                           OpenerCase{"CutDcsReply", "\x1bP1$r38;5"},
                                           OpenerCase{"EscAlone", "\x1b"},
                                           OpenerCase{"PlainKey", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sixel terminal that stops reading in the middle of the pictures: the demo gives up on it
// within ten seconds, and what it finally reads leaves it on the normal screen, the cursor shown
// and no string open (text written after it is shown as text).
TEST(HostileInput, ATerminalThatStopsReadingIsGivenBack) {
  PtyOptions options;
  options.arguments = {"--play"};
  PtyProcess pty(options);
  ASSERT_TRUE(pty.WaitForOutput(Da1Query, WaitSeconds)) << "no questions";
  ASSERT_TRUE(pty.Send(SixelTerminalAnswer));
  ASSERT_TRUE(pty.WaitForOutput(SixelImage, WaitSeconds)) << "no sixel image";
  const double stoppedSeconds = MonotonicNow();
  bool ended = false;
  while (!ended && MonotonicNow() - stoppedSeconds < 10.0) {
    SleepSeconds(0.05);
    ended = ProcessState(pty.Pid()) == 'Z';
  }
  const double seconds = MonotonicNow() - stoppedSeconds;
  EXPECT_TRUE(ended) << "still running 10 s after the terminal stopped reading";
  const std::optional<int> status = pty.WaitForExit(WaitSeconds);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 129) << DescribeStatus(*status);
  EXPECT_LT(seconds, 10.0);
  VtermScreen screen(50, 80);
  screen.Feed(pty.Output());
  screen.Feed("\r\nafter");
  EXPECT_FALSE(screen.OnAlternateScreen());
  EXPECT_TRUE(screen.CursorVisible());
  bool shown = false;
  for (int row = 0; row < screen.Rows(); ++row) {
    shown = shown || screen.RowText(row).find("after") != std::string::npos;
  }
  EXPECT_TRUE(shown) << "text after the end is swallowed: a string is still open";
  EXPECT_TRUE(SameModes(pty.Modes(), pty.ModesBefore()));
}

// A flood typed at the menu, none of it a choice, then "2": the pictures start within a second of
// it, and the demo never holds more than a few megabytes. The terminal takes typed bytes only as
// fast as the demo reads them (about 1.5 MB a second here), so 16 MB stand for any amount: without
// the key queue's bound the 2 came 4.1 s after them, the demo at 11.7 MB.
TEST(HostileInput, AFloodAtTheMenuIsBoundedAndTheNextKeyIsRead) {
  PtyProcess pty;
  ASSERT_TRUE(pty.WaitForOutput(Menu, WaitSeconds)) << "no menu";
  const std::string flood(1 << 20, 'x');
  constexpr size_t FloodMegabytes = 16;
  size_t taken = 0;
  for (size_t i = 0; i < FloodMegabytes; ++i) {
    taken += pty.Flood(flood, 30.0);
  }
  EXPECT_EQ(taken, FloodMegabytes << 20);
  const size_t mark = pty.Output().size();
  ASSERT_TRUE(pty.Send("2"));
  const double typedSeconds = MonotonicNow();
  // The block screen hides the cursor; the menu shows it.
  const bool started = pty.WaitForOutput(BlockScreenShown, WaitSeconds, mark);
  const double seconds = MonotonicNow() - typedSeconds;
  EXPECT_TRUE(started) << "no pictures after the 2";
  pty.Signal(SIGTERM);
  ASSERT_TRUE(pty.WaitForExit(WaitSeconds).has_value());
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
#ifdef QUIET_RAIN_SANITIZED
  // The sanitizers keep memory of their own and slow every key several times over; the queue's
  // bound still holds the "2" to seconds, where without it the plain build took four.
  EXPECT_LT(seconds, 10.0) << "the 2 waited behind the flood";
#else
  // 0.37 s here; the bound leaves room for a slower or busy machine.
  EXPECT_LT(seconds, 2.0) << "the 2 waited behind the flood";
  EXPECT_LT(usage.ru_maxrss, 16 * 1024) << "peak memory in KB";
#endif
  std::printf("the 2 after %zu MB: %.3f s; peak memory %ld KB\n", FloodMegabytes, seconds,
              usage.ru_maxrss);
}

}  // namespace
