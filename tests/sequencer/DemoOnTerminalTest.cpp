// The whole demo, in real time, on a pseudo-terminal read through a terminal emulator: after the
// last scene the end screen stays on the normal screen, the prompt's place is row 6, and the
// terminal is as the demo found it. A run lasts a little over a minute.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/Pty.h"
#include "tests/support/ShownScene.h"
#include "tools/VtermScreen.h"

namespace {

struct TerminalCase {
  const char* name;
  int rows;
  int columns;
  std::vector<std::string> environment;
};

// A failing run names its terminal, not a dump of the struct's bytes.
void PrintTo(const TerminalCase& c, std::ostream* out) {
  *out << c.name << " (" << c.columns << " x " << c.rows << ")";
}

class WholeDemoOnATerminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(WholeDemoOnATerminal, LeavesTheEndScreenOnTheNormalScreen) {
  const TerminalCase& c = GetParam();
  PtyOptions options;
  options.rows = c.rows;
  options.columns = c.columns;
  options.environment = c.environment;
  PtyProcess pty(options);
  ASSERT_TRUE(pty.WaitForOutput("Enter your choise:", 10.0)) << pty.Output();
  ASSERT_TRUE(pty.Send("2"));
  const std::optional<int> status = pty.WaitForExit(150.0);
  ASSERT_TRUE(status.has_value()) << "still running after 150 s";
  ASSERT_TRUE(WIFEXITED(*status)) << DescribeStatus(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  ExpectTerminalGivenBack(pty);

  VtermScreen screen(c.rows, c.columns);
  screen.Feed(pty.Output());
  EXPECT_FALSE(screen.OnAlternateScreen());
  EXPECT_TRUE(screen.CursorVisible());
  const std::vector<std::string> expected = {
      "You have been experiencing \"Forty ticks of quiet rain\", a demo from Vortalune.",
      "",
      "Making this demo was better than spending the same",
      "amount of time watching Bingolotto...",
      "",
      "",
  };
  for (int row = 1; row <= 6; ++row) {
    EXPECT_EQ(screen.RowText(row), expected[static_cast<size_t>(row - 1)]) << "row " << row;
  }
  EXPECT_EQ(screen.CursorRow(), 6);
  EXPECT_EQ(screen.CursorColumn(), 1);
  // The text is light grey, as the end screen sets it.
  EXPECT_EQ(screen.At(1, 1).ink.vga, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Sequencer, WholeDemoOnATerminal,
    testing::Values(TerminalCase{"Full80x50", 50, 80, {}},
                    TerminalCase{"HalfBlocks80x24InTrueColour", 24, 80, {"COLORTERM=truecolor"}},
                    TerminalCase{"Wide160x50", 50, 160, {}}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

// --play --loop, as a lock screen runs it: no question, the scenes again after the text card, and
// a key that gives the terminal back as it was, with no end screen left on it.
TEST(LoopOnATerminal, PlaysTheScenesAgainUntilAKeyGivesTheTerminalBack) {
  PtyOptions options;
  options.term = "xterm";
  options.arguments = {"--play", "--loop"};
  PtyProcess pty(options);
  const std::vector<ShownScene> twice = {ShownScene::Guy,     ShownScene::Box,  ShownScene::Skull,
                                         ShownScene::Credits, ShownScene::Text, ShownScene::Guy};
  ASSERT_TRUE(pty.WaitFor(
      [&](const std::string& output) { return ScenesShown(output).size() >= twice.size(); }, 150.0))
      << "scenes shown: " << ScenesShown(pty.Output()).size();
  const std::vector<ShownScene> shown = ScenesShown(pty.Output());
  EXPECT_EQ(std::vector<ShownScene>(shown.begin(), shown.begin() + twice.size()), twice);
  ASSERT_TRUE(pty.Send("x"));
  const std::optional<int> status = pty.WaitForExit(10.0);
  ASSERT_TRUE(status.has_value()) << "still running after the key";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  ExpectTerminalGivenBack(pty);
  VtermScreen screen(options.rows, options.columns);
  screen.Feed(pty.Output());
  for (int row = 1; row <= options.rows; ++row) {
    EXPECT_EQ(screen.RowText(row), "") << "row " << row;
  }
}

}  // namespace
