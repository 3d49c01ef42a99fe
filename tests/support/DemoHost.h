// The demo host of docs/demo-host.md, set up for a test on this machine: a throw-away account as
// the page makes it, and Debian's sshd on 127.0.0.1 on a free port with a throw-away host key and
// the page's Match block, the demo of this build in place of the installed one. Everything it
// made (the account, the server, the folder) goes again when it is destroyed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class DemoHost {
 public:
  // `serverSettings`: more global lines for sshd_config, as a host owner may add.
  // `inFront`: a program that the account runs in place of the demo, with the demo's arguments,
  // copied as quiet-rain-in-front beside the demo, which it finds beside itself; none when empty.
  explicit DemoHost(const std::string& serverSettings = "", const std::string& inFront = "");
  ~DemoHost();
  DemoHost(const DemoHost&) = delete;
  DemoHost& operator=(const DemoHost&) = delete;

  // Empty when the host is up; else why it could not be set up here, for GTEST_SKIP when it is
  // this machine that cannot (not root, no sshd), for a failure otherwise.
  const std::string& Unavailable() const { return unavailable_; }
  bool CannotRunHere() const { return cannotRunHere_; }

  static constexpr const char* SshProgram = "/usr/bin/ssh";

  // The arguments of ssh that log in as a visitor, with no configuration, keys or known hosts of
  // the user running the test: `options`, the host, then `command` where one is given.
  std::vector<std::string> SshArguments(const std::vector<std::string>& options,
                                        const std::vector<std::string>& command = {}) const;
  // The same as one shell command for RunCommand, `options` and `command` as shell words.
  std::string SshCommand(const std::string& options, const std::string& command = "") const;
  // sftp to the host, its batch of commands read from standard input.
  std::string SftpCommand() const;

  int Port() const { return port_; }
  uid_t Uid() const { return uid_; }
  // The listening sshd, whose children are the connections.
  pid_t Server() const { return server_; }
  // The processes that run as the account now; one that has ended and waits only for its parent
  // to take its status is none.
  std::vector<pid_t> AccountProcesses() const;
  // What sshd logged, for failure messages.
  std::string ServerLog() const;

 private:
  void SetUp(const std::string& serverSettings, const std::string& inFront);
  void Fail(const std::string& why, bool cannotRunHere = false);

  std::string unavailable_;
  bool cannotRunHere_ = false;
  std::string directory_;
  std::string user_;
  bool userMade_ = false;
  uid_t uid_ = 0;
  int port_ = 0;
  pid_t server_ = -1;
};

// The lines of the first fenced block of `markdown` whose first line begins with `start`, without
// the fences and with the block's indent taken off; empty when there is none.
std::vector<std::string> FencedBlock(const std::string& markdown, const std::string& start);

// A socket listening on 127.0.0.1 on a port the system chose, which `port` is set to; -1 on
// failure.
int ListenOnLoopback(int& port);
// A socket connected to 127.0.0.1:`port`; -1 when nothing accepts there.
int ConnectToLoopback(int port);
