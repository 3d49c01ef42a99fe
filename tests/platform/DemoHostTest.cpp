// The demo host of docs/demo-host.md on this machine, through a real ssh connection: a visitor's
// ssh on a pseudo-terminal sees the guy at once and ends the demo with a key, a visitor who
// vanishes leaves nothing running, and nothing but the demo can be reached: no command, no port
// forward, no sftp. Needs root and Debian's sshd; skipped elsewhere, with the reason.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string_view>
#include <thread>

#include "tests/support/Command.h"
#include "tests/support/DemoHost.h"
#include "tests/support/Pty.h"
#include "tests/support/ShownScene.h"
#include "tests/support/WatchedDemo.h"

namespace {

// Generous for a sanitizer build on a busy machine; the figures that matter are measured apart.
constexpr double WaitSeconds = 10.0;

constexpr std::string_view DeviceAttributesQuery = "\x1b[c";
constexpr std::string_view Vt100Attributes = "\x1b[?1;2c";

class DemoHostTest : public testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<DemoHost>();
    if (host->CannotRunHere()) GTEST_SKIP() << host->Unavailable();
    ASSERT_EQ(host->Unavailable(), "");
  }

  // A visitor's `ssh -tt` on an 80 x 50 terminal that names itself xterm.
  std::unique_ptr<PtyProcess> Visit() const {
    PtyOptions options;
    options.binary = DemoHost::SshProgram;
    options.arguments = host->SshArguments({"-tt"});
    options.term = "xterm";
    options.linkPictures = false;
    options.searchOwnPictures = true;
    std::unique_ptr<PtyProcess> visitor = std::make_unique<PtyProcess>(options);
    // The terminal answers the demo's round of questions at start as a VT100 does; the demo would
    // otherwise wait half a second for the answer before it shows anything.
    if (visitor->WaitForOutput(DeviceAttributesQuery, WaitSeconds)) {
      visitor->Send(Vt100Attributes);
    }
    return visitor;
  }

  // Waits until no process runs as the account; the seconds it took, or -1 after `limit`.
  double SecondsUntilNoAccountProcess(double limit) const {
    const double start = MonotonicNow();
    while (!host->AccountProcesses().empty()) {
      if (MonotonicNow() - start > limit) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return MonotonicNow() - start;
  }

  std::unique_ptr<DemoHost> host;
};

// The guy within a second of the visitor's ssh starting (the connection made, the demo started
// under the account, its round of questions, the first picture); a key ends the demo, ssh with
// its status, and leaves the visitor's terminal as it was.
TEST_F(DemoHostTest, TheVisitorSeesTheGuyAtOnceAndAKeyEndsIt) {
  const double start = MonotonicNow();
  const std::unique_ptr<PtyProcess> visitor = Visit();
  ASSERT_TRUE(visitor->WaitFor(ShowsTheGuy, WaitSeconds)) << visitor->Output() << "\nsshd:\n"
                                                          << host->ServerLog();
  const double guySeconds = MonotonicNow() - start;
  EXPECT_LT(guySeconds, 1.0);
  RecordProperty("GuySeconds", std::to_string(guySeconds));
  EXPECT_FALSE(host->AccountProcesses().empty()) << "the demo does not run as the account";

  ASSERT_TRUE(visitor->Send("x"));
  const std::optional<int> status = visitor->WaitForExit(WaitSeconds);
  ASSERT_TRUE(status.has_value()) << "ssh still runs after the key";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  ExpectTerminalGivenBack(*visitor);
  EXPECT_GE(SecondsUntilNoAccountProcess(2.0), 0);
}

// A visitor whose ssh is killed mid-run: sshd sees the connection drop and hangs up the demo's
// terminal, and within 2 s nothing runs as the account any more.
TEST_F(DemoHostTest, AKilledClientLeavesNoProcessBehind) {
  const std::unique_ptr<PtyProcess> visitor = Visit();
  ASSERT_TRUE(visitor->WaitFor(ShowsTheGuy, WaitSeconds)) << visitor->Output();
  ASSERT_FALSE(host->AccountProcesses().empty());
  visitor->Signal(SIGKILL);
  const double seconds = SecondsUntilNoAccountProcess(2.0);
  EXPECT_GE(seconds, 0) << host->AccountProcesses().size() << " processes of the account after 2 s";
  RecordProperty("GoneSeconds", std::to_string(seconds));
}

// A command given to ssh runs the demo, which finds no terminal and says so: the command itself
// never runs (ls -a would list . and ..).
TEST_F(DemoHostTest, ACommandGivenToSshIsNotRun) {
  const CommandResult result =
      RunCommand("timeout 20 " + host->SshCommand("", "ls -a") + " 2>&1 </dev/null");
  EXPECT_FALSE(result.Succeeded());
  EXPECT_NE(result.output.find("quiet-rain: no terminal to show the demo on"), std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find(".."), std::string::npos) << result.output;
}

TEST_F(DemoHostTest, SftpIsRefused) {
  const CommandResult result =
      RunCommand("echo 'ls /' | timeout 20 " + host->SftpCommand() + " 2>&1");
  EXPECT_FALSE(result.Succeeded()) << result.output;
  EXPECT_EQ(result.output.find("/usr"), std::string::npos) << result.output;
}

// A remote forward is refused by the server, which ssh reports when told to stop on it.
TEST_F(DemoHostTest, ARemoteForwardIsRefused) {
  const CommandResult result =
      RunCommand("timeout 20 " +
                 host->SshCommand("-N -o ExitOnForwardFailure=yes -R 127.0.0.1:0:127.0.0.1:" +
                                  std::to_string(host->Port())) +
                 " 2>&1 </dev/null");
  EXPECT_FALSE(result.Succeeded());
  EXPECT_NE(result.output.find("remote port forwarding failed"), std::string::npos)
      << result.output;
}

bool Readable(int fd, int milliseconds) {
  pollfd watched{fd, POLLIN, 0};
  return poll(&watched, 1, milliseconds) == 1;
}

// A local forward: ssh listens on the visitor's side, but the server opens nothing for it, so a
// connection through it is closed at once and the service behind it never hears of it.
TEST_F(DemoHostTest, ALocalForwardReachesNothing) {
  int servicePort = 0;
  const int service = ListenOnLoopback(servicePort);
  ASSERT_GE(service, 0);
  int localPort = 0;
  const int probe = ListenOnLoopback(localPort);
  ASSERT_GE(probe, 0);
  close(probe);  // a port that was free a moment ago, for ssh to listen on
  std::vector<std::string> arguments = host->SshArguments(
      {"-N", "-L",
       "127.0.0.1:" + std::to_string(localPort) + ":127.0.0.1:" + std::to_string(servicePort)});
  arguments.insert(arguments.begin(), DemoHost::SshProgram);
  const pid_t ssh = fork();
  if (ssh == 0) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int connection = -1;
  for (int attempt = 0; attempt < 500 && connection < 0; ++attempt) {
    connection = ConnectToLoopback(localPort);
    if (connection < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(connection, 0) << "ssh never listened for the forward";
  if (connection >= 0) {
    ASSERT_TRUE(Readable(connection, 5000)) << "the connection through the forward stays open";
    char byte = 0;
    EXPECT_EQ(read(connection, &byte, 1), 0) << "the forward gave bytes";
    close(connection);
  }
  EXPECT_FALSE(Readable(service, 500)) << "the service behind the forward was reached";
  close(service);
  kill(ssh, SIGTERM);
  waitpid(ssh, nullptr, 0);
}

}  // namespace
