// The views on the real demo binary and a pseudo-terminal: --view is obeyed where it fits, and a
// terminal too small for the pictures gets a notice that fits its width and ends its line, so
// that the report after it starts on a line of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <utility>

#include "tests/support/Pty.h"
#include "tools/VtermScreen.h"

namespace {

constexpr double WaitSeconds = 5.0;  // generous for a sanitizer build on a busy machine

// The guy's stage fills the picture, and all around it is black: whether a terminal cell shows
// anything but a black blank.
bool Painted(const VtermScreen& screen, int row, int column) {
  const VtermCell cell = screen.At(row, column);
  return cell.glyph != U' ' || cell.ink.vga > 0 || cell.paper.vga != 0;
}

// Waits until a refresh of the block screen after `from` (the cursor hidden) has come in whole
// and shows the picture's corners `first` and `last` painted: the black screen the blocks start
// with lies before the guy's first frame.
bool WaitForBlockFrame(PtyProcess& pty, size_t from, int rows, int columns,
                       std::pair<int, int> first, std::pair<int, int> last) {
  return pty.WaitFor(
      [&](const std::string& output) {
        const size_t blocks = output.find("\x1b[?25l", from);
        if (blocks == std::string::npos || !output.ends_with("\x1b[?2026l")) {
          return false;
        }
        VtermScreen screen(rows, columns);
        screen.Feed(output);
        return Painted(screen, first.first, first.second) &&
               Painted(screen, last.first, last.second);
      },
      WaitSeconds);
}

// On a terminal large enough for the wide view, `--view half` gives 25 rows of half blocks,
// centred: rows 13 to 37 and columns 41 to 120 of 160 x 50.
TEST(ViewEndToEnd, ChosenHalfBlocksStandCentredOnALargeTerminal) {
  PtyOptions options;
  options.rows = 50;
  options.columns = 160;
  options.arguments = {"--view", "half"};
  PtyProcess pty(options);
  ASSERT_TRUE(pty.WaitForOutput("Enter your choise:", WaitSeconds)) << pty.Output();
  const size_t mark = pty.Output().size();
  ASSERT_TRUE(pty.Send("2"));
  ASSERT_TRUE(WaitForBlockFrame(pty, mark, options.rows, options.columns, {13, 41}, {37, 120}))
      << pty.Output();
  VtermScreen screen(options.rows, options.columns);
  screen.Feed(pty.Output());
  ASSERT_TRUE(screen.OnAlternateScreen());
  EXPECT_FALSE(Painted(screen, 12, 80));
  EXPECT_TRUE(Painted(screen, 13, 41));
  EXPECT_TRUE(Painted(screen, 37, 120));
  EXPECT_FALSE(Painted(screen, 38, 80));
  EXPECT_FALSE(Painted(screen, 25, 40));
  EXPECT_FALSE(Painted(screen, 25, 121));
  ASSERT_TRUE(pty.Send("x"));
  const std::optional<int> status = pty.WaitForExit(WaitSeconds);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
}

TEST(ViewEndToEnd, TooSmallNoticeFitsTheWidthAndTheReportStartsALine) {
  PtyOptions options;
  options.rows = 20;
  options.columns = 60;
  PtyProcess pty(options);
  ASSERT_TRUE(pty.WaitForOutput("60 x 20", WaitSeconds)) << pty.Output();
  ASSERT_TRUE(pty.Send("2"));
  const std::optional<int> status = pty.WaitForExit(WaitSeconds);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 255) << DescribeStatus(*status);
  VtermScreen screen(options.rows, options.columns);
  screen.Feed(pty.Output());
  EXPECT_EQ(screen.RowText(1), "quiet-rain needs a terminal of at least 80 x 23; this one is");
  EXPECT_EQ(screen.RowText(2), "60 x 20");
  // The two report lines, 81 and 61 characters, wrap at the terminal's edge.
  EXPECT_EQ(screen.RowText(3), "quiet-rain: the picture needs a terminal of at least 80 x 23");
  EXPECT_EQ(screen.RowText(4), "; this one is 60 x 20");
  EXPECT_EQ(screen.RowText(5), "Illegal function call in module QRAIN    at address 1A2F:014");
  EXPECT_EQ(screen.RowText(6), "4");
}

}  // namespace
