// The demo host for a test: the page's account and Match block on a throw-away sshd.
#include "tests/support/DemoHost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/Command.h"
#include "tests/support/OptionDocs.h"

namespace {

constexpr const char* Sshd = "/usr/sbin/sshd";
constexpr const char* Ssh = DemoHost::SshProgram;
constexpr const char* InstalledDemo = "/usr/games/quiet-rain";
constexpr const char* PageUser = "quiet-rain";
// The accounts made here are named so, with the id of the test process that made them: one left
// behind by a test that was killed is known by a process that is no more.
constexpr const char* AccountPrefix = "qrhost";

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool WriteFile(const std::string& path, const std::string& text, mode_t mode) {
  {
    std::ofstream file(path);
    file << text;
    if (!file.good()) return false;
  }
  return chmod(path.c_str(), mode) == 0;
}

// useradd and userdel lock the account files, and a test beside this one may hold them: a few
// tries before giving up.
bool RunWithRetries(const std::string& command) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (RunCommand(command + " >/dev/null 2>&1").Succeeded()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void RemoveAccount(const std::string& user) { RunWithRetries("userdel " + Quoted(user)); }

// Accounts of this kind whose test process is gone, left behind by a test that was killed.
void RemoveAbandonedAccounts() {
  std::ifstream passwd("/etc/passwd");
  const std::string prefix = AccountPrefix;
  for (std::string line; std::getline(passwd, line);) {
    const std::string name = line.substr(0, line.find(':'));
    const std::string digits = name.substr(std::min(prefix.size(), name.size()));
    if (!name.starts_with(prefix) || digits.empty() ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const pid_t owner = static_cast<pid_t>(std::stol(digits));
    if (kill(owner, 0) != 0 && errno == ESRCH) RemoveAccount(name);
  }
}

// A port that nothing listens on now; sshd binds it a moment later.
int FreePort() {
  int port = 0;
  const int socketFd = ListenOnLoopback(port);
  if (socketFd >= 0) close(socketFd);
  return port;
}

bool Accepts(int port) {
  const int socketFd = ConnectToLoopback(port);
  if (socketFd >= 0) close(socketFd);
  return socketFd >= 0;
}

// A field of /proc/<pid>/status, such as "Uid" or "PPid"; -1 where the process is gone.
long StatusField(const std::filesystem::path& process, const std::string& field) {
  std::ifstream status(process / "status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// Whether the process has ended and only waits for its parent to take its status.
bool Zombie(const std::filesystem::path& process) {
  std::ifstream status(process / "status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("State:")) return line.find('Z') != std::string::npos;
  }
  return false;
}

// The processes that run (zombies left out) with `value` in the status field `field`.
std::vector<pid_t> ProcessesWhere(const std::string& field, long value) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (StatusField(entry.path(), field) == value && !Zombie(entry.path())) {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

// The global part of Debian 12's sshd_config as it comes, with the page's file included first,
// as Debian includes /etc/ssh/sshd_config.d/*.conf, and this server's own port, key and files.
std::string ServerConfig(const std::string& directory, int port) {
  return "Include " + directory + "/quiet-rain.conf\n" + "Port " + std::to_string(port) + "\n" +
         "ListenAddress 127.0.0.1\n"
         "HostKey " +
         directory + "/host_key\n" + "PidFile " + directory + "/sshd.pid\n" +
         "KbdInteractiveAuthentication no\n"
         "UsePAM yes\n"
         "X11Forwarding yes\n"
         "PrintMotd no\n"
         "AcceptEnv LANG LC_*\n"
         "Subsystem sftp /usr/lib/openssh/sftp-server\n";
}

}  // namespace

int ListenOnLoopback(int& port) {
  const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(socketFd, 4) != 0 ||
      getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(socketFd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return socketFd;
}

int ConnectToLoopback(int port) {
  const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(socketFd);
    return -1;
  }
  return socketFd;
}

std::vector<std::string> FencedBlock(const std::string& markdown, const std::string& start) {
  const std::vector<std::string> lines = TextLines(markdown);
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    const size_t indent = lines[k].find("```");
    if (indent == std::string::npos || lines[k].find_first_not_of(' ') != indent) continue;
    if (lines[k + 1].find_first_not_of(' ') != indent ||
        !lines[k + 1].substr(indent).starts_with(start)) {
      continue;
    }
    std::vector<std::string> block;
    for (size_t j = k + 1; j < lines.size() && lines[j].find("```") == std::string::npos; ++j) {
      block.push_back(lines[j].size() > indent ? lines[j].substr(indent) : "");
    }
    return block;
  }
  return {};
}

DemoHost::DemoHost(const std::string& serverSettings, const std::string& inFront) {
  SetUp(serverSettings, inFront);
}

void DemoHost::Fail(const std::string& why, bool cannotRunHere) {
  unavailable_ = why;
  cannotRunHere_ = cannotRunHere;
}

namespace {

// A program copied into the folder as `name`, which any account can run.
bool CopyProgram(const std::string& program, const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::copy_file(program, folder + "/" + name, error);
  if (error) return false;
  fs::permissions(folder + "/" + name,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  error);
  return !error;
}

// The demo of this build into `folder`, and its pictures into `folder`/pictures, where the demo
// looks beside itself: all readable by any account.
bool CopyDemo(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!CopyProgram(QUIET_RAIN_BINARY, folder, "quiet-rain")) return false;
  fs::create_directory(folder + "/pictures", error);
  if (error) return false;
  fs::permissions(folder + "/pictures",
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  error);
  for (const fs::directory_entry& entry :
       fs::directory_iterator(QUIET_RAIN_BUILD_DIR "/pictures", error)) {
    if (entry.path().extension() != ".raw") continue;
    const fs::path copy = fs::path(folder) / "pictures" / entry.path().filename();
    fs::copy_file(entry.path(), copy, error);
    if (error) return false;
    fs::permissions(copy,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    error);
  }
  return !error;
}

}  // namespace

void DemoHost::SetUp(const std::string& serverSettings, const std::string& inFront) {
  if (geteuid() != 0) {
    return Fail(
        "the demo host needs root: sshd starts a session as another account only as root, and "
        "this test makes that throw-away account itself (CI runs it as root)",
        true);
  }
  if (access(Sshd, X_OK) != 0 || access(Ssh, X_OK) != 0) {
    return Fail(std::string(Sshd) + " or " + Ssh +
                    " is missing: install openssh-server (make test installs it)",
                true);
  }
  const std::string page = FileText(QUIET_RAIN_SOURCE_DIR "/docs/demo-host.md");
  const std::vector<std::string> shell = FencedBlock(page, "#!/bin/sh");
  const std::vector<std::string> match = FencedBlock(page, std::string("Match User ") + PageUser);
  if (shell.empty() || match.empty()) {
    return Fail("docs/demo-host.md has no login shell or no Match block");
  }
  RemoveAbandonedAccounts();

  char pattern[] = "/tmp/quiet-rain-host-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return Fail("no temporary folder");
  directory_ = pattern;
  // The account reaches its shell and home through the folder, which it cannot write.
  chmod(directory_.c_str(), 0755);
  mkdir((directory_ + "/home").c_str(), 0755);

  // The demo and its pictures are copied into the folder, which the account can read, as it may
  // not reach the build tree (a clone under root's home, which only root enters).
  std::string demo = directory_ + "/quiet-rain";
  if (!CopyDemo(directory_)) return Fail("cannot copy the demo and its pictures");
  if (!inFront.empty()) {
    if (!CopyProgram(inFront, directory_, "quiet-rain-in-front")) {
      return Fail("cannot copy " + inFront);
    }
    demo = directory_ + "/quiet-rain-in-front";
  }
  std::string shellText;
  for (const std::string& line : shell) shellText += Replaced(line, InstalledDemo, demo) + "\n";
  if (!WriteFile(directory_ + "/shell", shellText, 0755)) return Fail("cannot write the shell");
  if (!RunCommand("ssh-keygen -q -t ed25519 -N '' -f " + Quoted(directory_ + "/host_key") +
                  " >/dev/null 2>&1")
           .Succeeded()) {
    return Fail("ssh-keygen could not make a host key");
  }

  user_ = AccountPrefix + std::to_string(getpid());
  userMade_ =
      RunWithRetries("useradd --system --user-group --home-dir " + Quoted(directory_ + "/home") +
                     " --no-create-home --shell " + Quoted(directory_ + "/shell") +
                     " --comment 'quiet-rain test' " + user_);
  if (!userMade_) return Fail("useradd could not make the account " + user_);
  if (!RunWithRetries("passwd -d " + user_)) return Fail("passwd -d failed for " + user_);
  const passwd* account = getpwnam(user_.c_str());
  if (account == nullptr) return Fail("no account " + user_ + " after useradd");
  uid_ = account->pw_uid;

  std::string matchText;
  for (const std::string& line : match) {
    matchText +=
        Replaced(Replaced(line, "Match User " + std::string(PageUser), "Match User " + user_),
                 InstalledDemo, demo) +
        "\n";
  }
  port_ = FreePort();
  if (port_ == 0) return Fail("no free port");
  if (!WriteFile(directory_ + "/quiet-rain.conf", matchText, 0644) ||
      !WriteFile(directory_ + "/sshd_config", ServerConfig(directory_, port_) + serverSettings,
                 0644)) {
    return Fail("cannot write sshd's configuration");
  }
  // sshd's privilege separation needs its empty folder, which the system's start of sshd makes;
  // on a machine where it never started, it is made here, as that start makes it.
  mkdir("/run/sshd", 0755);

  server_ = fork();
  if (server_ == 0) {
    const int log = open((directory_ + "/sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, STDERR_FILENO);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    const std::string config = directory_ + "/sshd_config";
    execl(Sshd, Sshd, "-D", "-e", "-f", config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Accepts(port_)) {
    int status = 0;
    if (waitpid(server_, &status, WNOHANG) == server_) {
      server_ = -1;
      return Fail("sshd ended at its start: " + ServerLog());
    }
    if (std::chrono::steady_clock::now() > deadline) return Fail("sshd never listened");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

DemoHost::~DemoHost() {
  if (server_ > 0) {
    // Each connection's sshd is a child of the listening one; a test that failed may have left
    // one, with the demo under it.
    for (const pid_t session : ProcessesWhere("PPid", server_)) kill(session, SIGTERM);
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
  if (userMade_) {
    for (int attempt = 0; attempt < 50 && !AccountProcesses().empty(); ++attempt) {
      for (const pid_t process : AccountProcesses()) kill(process, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    RemoveAccount(user_);
  }
  if (!directory_.empty()) {
    std::error_code error;
    std::filesystem::remove_all(directory_, error);
  }
}

std::vector<std::string> DemoHost::SshArguments(const std::vector<std::string>& options,
                                                const std::vector<std::string>& command) const {
  std::vector<std::string> arguments = {"-F", "/dev/null",
                                        "-p", std::to_string(port_),
                                        "-o", "StrictHostKeyChecking=no",
                                        "-o", "UserKnownHostsFile=/dev/null",
                                        "-o", "GlobalKnownHostsFile=/dev/null",
                                        "-o", "BatchMode=yes",
                                        "-o", "LogLevel=ERROR",
                                        "-l", user_};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("127.0.0.1");
  arguments.insert(arguments.end(), command.begin(), command.end());
  return arguments;
}

std::string DemoHost::SshCommand(const std::string& options, const std::string& command) const {
  std::string line = Ssh;
  for (const std::string& argument : SshArguments({})) {
    if (argument != "127.0.0.1") line += " " + Quoted(argument);
  }
  return line + " " + options + " 127.0.0.1 " + command;
}

std::string DemoHost::SftpCommand() const {
  return "sftp -F /dev/null -P " + std::to_string(port_) +
         " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null"
         " -o GlobalKnownHostsFile=/dev/null -o BatchMode=yes -o LogLevel=ERROR -b - " +
         user_ + "@127.0.0.1";
}

std::vector<pid_t> DemoHost::AccountProcesses() const {
  // The status file's Uid line gives the real id first.
  return ProcessesWhere("Uid", static_cast<long>(uid_));
}

std::string DemoHost::ServerLog() const { return FileText(directory_ + "/sshd.log"); }
