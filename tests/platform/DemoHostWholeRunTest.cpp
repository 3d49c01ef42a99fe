// The whole demo through the demo host of docs/demo-host.md: a visitor's ssh on an 80 x 50
// terminal sees every scene in order and the end screen, which stays on the visitor's screen when
// the connection closes. A run lasts a little over a minute. Needs root and Debian's sshd; skipped
// elsewhere, with the reason.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/DemoHost.h"
#include "tests/support/Pty.h"
#include "tests/support/ShownScene.h"
#include "tools/VtermScreen.h"

namespace {

TEST(DemoHostWholeRun, TheVisitorSeesEverySceneAndTheEndScreen) {
  const DemoHost host;
  if (host.CannotRunHere()) GTEST_SKIP() << host.Unavailable();
  ASSERT_EQ(host.Unavailable(), "");
  PtyOptions options;
  options.binary = DemoHost::SshProgram;
  options.arguments = host.SshArguments({"-tt"});
  options.term = "xterm";
  options.linkPictures = false;
  options.searchOwnPictures = true;
  PtyProcess visitor(options);
  const std::optional<int> status = visitor.WaitForExit(150.0);
  ASSERT_TRUE(status.has_value()) << "ssh still runs after 150 s";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);

  std::vector<std::string> names;
  for (const ShownScene scene : ScenesShown(visitor.Output())) names.emplace_back(NameOf(scene));
  EXPECT_EQ(names, (std::vector<std::string>{"guy", "box", "skull", "credits", "text", "end"}));
  ExpectTerminalGivenBack(visitor);
  VtermScreen screen(options.rows, options.columns);
  screen.Feed(visitor.Output());
  EXPECT_EQ(screen.RowText(1),
            "You have been experiencing \"Forty ticks of quiet rain\", a demo from Vortalune.");
  EXPECT_EQ(screen.CursorRow(), 6);
  EXPECT_TRUE(host.AccountProcesses().empty());
}

}  // namespace
