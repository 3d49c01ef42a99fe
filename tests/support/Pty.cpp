/*
 * Runs a program on a pseudo-terminal whose master end the test holds, and collects, answers and
 * judges what it writes there. The constructor makes a scratch directory, opens the terminal,
 * notes its modes and forks: StartDirect runs the demo as the child itself, StartJob puts a small
 * job shell in between that reports over one pipe and takes orders over another. Received appends
 * what is read from the master to output_, and the waiting methods call Pump, so the demo's output
 * keeps flowing while a test waits. A collected exit status stays in exitStatus_.
 */
#include "tests/support/Pty.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace {

constexpr char EventStarted = 'P';
constexpr char EventStopped = 'S';
constexpr char EventExited = 'X';
constexpr char CommandForeground = 'f';
// A message on the events pipe is a kind byte and an int, 5 bytes where an int has 4. A pipe write
// this short is atomic, so a reader gets a whole message or none.
constexpr size_t EventBytes = 1 + sizeof(int);

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Rounds up, so that a short positive wait never becomes a poll of 0 ms and a busy loop: 0.0004 s
// gives 1, 0.01 s gives 11.
int Milliseconds(double seconds) {
  return seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0) + 1;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Drops the inherited variables that describe the terminal the tests run in, so that the result
// does not depend on it. Without options.term the demo gets no TERM at all.
std::vector<std::string> DemoEnvironment(const PtyOptions& options) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.starts_with("TERM=") || text.starts_with("COLORTERM=") || text.starts_with("LINES=") ||
        text.starts_with("COLUMNS=") || text.starts_with("TMUX=") || text.starts_with("STY=")) {
      continue;
    }
    entries.emplace_back(text);
  }
  if (options.term) {
    entries.push_back("TERM=" + *options.term);
  }
  for (const std::string& entry : options.environment) {
    entries.push_back(entry);
  }
  return entries;
}

// The child's routine runs below the test framework's frames, which would catch an exception and
// go on running tests in the child; an exception escaping here ends in std::terminate instead,
// as it would in the demo.
int RunChildMain(const std::function<int()>& childMain) noexcept { return childMain(); }

// In the forked child, just before the demo starts: the directory, the redirections, the signal
// dispositions and then the binary itself. Never returns.
[[noreturn]] void ExecDemo(const PtyOptions& options, const std::string& directory,
                           const std::vector<std::string>& environment) {
  // The directory comes first: the redirections below and the "--pictures=." option are relative
  // to it. Exit status 126 marks a failed preparation, 127 a failed execve.
  if (chdir(directory.c_str()) != 0) {
    _exit(126);
  }
  if (options.stdoutToFile) {
    const int file = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || dup2(file, STDOUT_FILENO) < 0) {
      _exit(126);
    }
    close(file);
  }
  if (options.stderrToFile) {
    const int file = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || dup2(file, STDERR_FILENO) < 0) {
      _exit(126);
    }
    close(file);
  }
  // The deadly-signal tests would otherwise leave core files behind.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // Ignored signals and the signal mask survive execve, and the job shell ignores three stop
  // signals, so everything is set back to the default before the requested signals are ignored.
  for (int number = 1; number < NSIG; ++number) {
    signal(number, SIG_DFL);
  }
  for (const int number : options.ignoredSignals) {
    signal(number, SIG_IGN);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // This way there is no execve: the routine sees the test program's own environment, not the one
  // built for the demo, and close-on-exec descriptors stay open.
  if (options.childMain) {
    _exit(RunChildMain(options.childMain));
  }
  std::vector<char*> envp;
  for (const std::string& entry : environment) {
    envp.push_back(const_cast<char*>(entry.c_str()));
  }
  envp.push_back(nullptr);
  std::string binary = options.binary.empty() ? QUIET_RAIN_BINARY : options.binary;
  // The argument and environment arrays only point into strings held by binary, options and
  // environment, which therefore have to live until execve.
  std::vector<char*> argv = {binary.data()};
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  // Without pictures of its own the demo would find those of the build tree beside the binary.
  char picturesOption[] = "--pictures=.";
  if (!options.linkPictures && !options.searchOwnPictures) {
    argv.push_back(picturesOption);
  }
  argv.push_back(nullptr);
  execve(binary.c_str(), argv.data(), envp.data());
  _exit(127);
}

// Ends the process when the message cannot be written, so it may be called only in a forked child.
void WriteEvent(int fd, char kind, int value) {
  char message[EventBytes];
  message[0] = kind;
  std::memcpy(message + 1, &value, sizeof value);
  if (write(fd, message, sizeof message) != static_cast<ssize_t>(sizeof message)) {
    _exit(125);
  }
}

// The shell-like parent of a job-control run, in the forked child that leads the session: starts
// the demo as a job, reports its stops and its end, and brings it to the foreground on request.
[[noreturn]] void RunJobShell(const PtyOptions& options, const std::string& directory,
                              const std::vector<std::string>& environment, int events,
                              int commands) {
  // A shell ignores the terminal's stop signals, so it can take the terminal back at any time.
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
  const pid_t demo = fork();
  if (demo < 0) {
    _exit(124);
  }
  if (demo == 0) {
    // Parent and child both set the process group, since either may run first; whichever does, the
    // group exists before the terminal is handed to it. SIGTTOU is still ignored here, so
    // tcsetpgrp from the background does not stop the child.
    setpgid(0, 0);
    if (!options.background) {
      tcsetpgrp(STDIN_FILENO, getpid());
    }
    // Closed by hand because a childMain run never reaches the execve that would close them.
    close(events);
    close(commands);
    ExecDemo(options, directory, environment);
  }
  setpgid(demo, demo);
  if (!options.background) {
    tcsetpgrp(STDIN_FILENO, demo);
  }
  WriteEvent(events, EventStarted, demo);
  for (;;) {
    int status = 0;
    // WUNTRACED makes waitpid return for a stop as well as for the end.
    if (waitpid(demo, &status, WUNTRACED) < 0) {
      if (errno == EINTR) {
        continue;
      }
      _exit(123);
    }
    if (WIFSTOPPED(status)) {
      // The terminal is taken back before the stop is reported, so a test that has the event finds
      // the shell in the foreground.
      tcsetpgrp(STDIN_FILENO, getpgrp());
      WriteEvent(events, EventStopped, WSTOPSIG(status));
      char command = 0;
      // Blocks until the test sends a byte. End of file means that the test's end of the pipe is
      // closed, and then the stopped demo is killed instead of being left behind.
      if (read(commands, &command, 1) != 1) {
        kill(demo, SIGKILL);
        _exit(122);
      }
      if (command == CommandForeground) {
        // The terminal goes over before SIGCONT; otherwise the demo could wake in the background
        // and be stopped again at its first terminal access. The negative number addresses the
        // whole process group.
        tcsetpgrp(STDIN_FILENO, demo);
        kill(-demo, SIGCONT);
      }
      continue;
    }
    WriteEvent(events, EventExited, status);
    _exit(0);
  }
}

bool IsSgrReset(std::string_view parameters) { return parameters.empty() || parameters == "0"; }

// One sequence may carry several modes: "1049;25" with on set switches to the alternate screen and
// shows the cursor. Other modes are passed over.
void ApplyPrivateMode(TerminalEndState& state, std::string_view parameters, bool on) {
  while (!parameters.empty()) {
    const size_t end = parameters.find(';');
    const std::string_view mode = parameters.substr(0, end);
    if (mode == "1049" || mode == "1047" || mode == "47") {
      state.alternateScreen = on;
    } else if (mode == "25") {
      state.cursorVisible = on;
    }
    parameters = end == std::string_view::npos ? std::string_view() : parameters.substr(end + 1);
  }
}

}  // namespace

// Walks the control sequences (ESC [) in order and lets the last one that touches a property
// decide it. A sequence cut off at the end of the output counts for nothing.
TerminalEndState EndStateOf(std::string_view output) {
  TerminalEndState state;
  size_t i = 0;
  while (i + 1 < output.size()) {
    if (output[i] != '\x1b' || output[i + 1] != '[') {
      ++i;
      continue;
    }
    size_t end = i + 2;
    // 0x20 to 0x3F are the parameter and intermediate bytes; the first byte outside that range
    // should be the final one, 0x40 to 0x7E.
    while (end < output.size() && output[end] >= 0x20 && output[end] <= 0x3F) {
      ++end;
    }
    if (end >= output.size()) {
      break;
    }
    const char final = output[end];
    if (final < 0x40 || final > 0x7E) {
      // Resumes at the offending byte, not after it, because it may be the ESC of the next
      // sequence: in "ESC [ 3 ESC [ 0 m" the reset is still seen.
      i = end;  // cancelled or broken off
      continue;
    }
    const std::string_view parameters = output.substr(i + 2, end - i - 2);
    if ((final == 'h' || final == 'l') && parameters.starts_with('?')) {
      ApplyPrivateMode(state, parameters.substr(1), final == 'h');
    } else if (final == 'm') {
      // Only an empty parameter or a lone "0" counts as a reset, so "0;1", which resets and then
      // sets bold, leaves the attributes set.
      state.attributesReset = IsSgrReset(parameters);
    }
    i = end + 1;
  }
  return state;
}

// Compares field by field, since a memcmp of the whole structure would also compare any padding.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

PtyProcess::PtyProcess(const PtyOptions& options)
    : answerStatusRequests_(options.answerStatusRequests),
      answerDeviceAttributes_(options.answerDeviceAttributes) {
  char pattern[] = "/tmp/quiet-rain-pty-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  directory_ = pattern;
  const std::filesystem::path pictures = std::filesystem::path(QUIET_RAIN_BUILD_DIR) / "pictures";
  std::error_code error;
  // The pictures are linked, not copied, so removing the directory later deletes only the links.
  // Errors are ignored and leave the run without pictures.
  if (options.linkPictures && std::filesystem::is_directory(pictures, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(pictures, error)) {
      if (entry.path().extension() == ".raw") {
        std::filesystem::create_symlink(
            entry.path(), std::filesystem::path(directory_) / entry.path().filename(), error);
      }
    }
  }

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_xpixel = static_cast<unsigned short>(options.xpixel);
  size.ws_ypixel = static_cast<unsigned short>(options.ypixel);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty failed: ") + std::strerror(errno));
  }
  // The test's starting modes go in before modesBefore_ is read, and both before the fork, so the
  // saved state is exactly what the demo finds.
  if (options.startModes) {
    termios modes{};
    tcgetattr(slave, &modes);
    options.startModes(modes);
    tcsetattr(slave, TCSANOW, &modes);
  }
  tcgetattr(slave, &modesBefore_);
  flagsBefore_ = fcntl(slave, F_GETFL);
  if (options.jobControl) {
    StartJob(options, slave);
  } else {
    StartDirect(options, slave);
  }
  // The parent keeps the slave open: its modes can be read after the demo has gone, and the
  // master reads no end of file while the demo's output is collected.
  slave_ = slave;
  // Keeps programs started later by the test from inheriting this terminal, which would hold it
  // open after HangUp.
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Pump and ReadAtMost read until nothing is left, which on a blocking descriptor would hang.
  SetNonBlocking(master_);
}

namespace {

// In the child: a session of its own with no controlling terminal, its standard streams on the
// terminal all the same.
bool OnTerminalWithoutControl(int slave) {
  // A new session starts without a controlling terminal, and dup2 of an already open descriptor
  // does not give it one.
  if (setsid() < 0) {
    return false;
  }
  for (int fd = 0; fd <= 2; ++fd) {
    if (dup2(slave, fd) < 0) {
      return false;
    }
  }
  if (slave > 2) {
    close(slave);
  }
  return true;
}

}  // namespace

void PtyProcess::StartDirect(const PtyOptions& options, int slave) {
  const std::vector<std::string> environment = DemoEnvironment(options);
  childPid_ = fork();
  if (childPid_ < 0) {
    throw std::runtime_error("fork failed");
  }
  if (childPid_ == 0) {
    close(master_);
    // login_tty starts a session, makes the slave its controlling terminal and puts the standard
    // streams on it.
    if (options.controllingTerminal ? login_tty(slave) != 0 : !OnTerminalWithoutControl(slave)) {
      _exit(126);
    }
    ExecDemo(options, directory_, environment);
  }
  demoPid_ = childPid_;
}

void PtyProcess::StartJob(const PtyOptions& options, int slave) {
  const std::vector<std::string> environment = DemoEnvironment(options);
  int events[2] = {-1, -1};
  int commands[2] = {-1, -1};
  if (pipe2(events, O_CLOEXEC) != 0 || pipe2(commands, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  childPid_ = fork();
  if (childPid_ < 0) {
    throw std::runtime_error("fork failed");
  }
  if (childPid_ == 0) {
    close(master_);
    close(events[0]);
    close(commands[1]);
    if (login_tty(slave) != 0) {
      _exit(126);
    }
    RunJobShell(options, directory_, environment, events[1], commands[0]);
  }
  close(events[1]);
  close(commands[0]);
  eventsFd_ = events[0];
  commandsFd_ = commands[1];
  char message[EventBytes] = {};
  pollfd watch{eventsFd_, POLLIN, 0};
  // Waits up to five seconds for the first message, which carries the demo's process id; the demo
  // is the shell's child, so fork here does not return it.
  if (poll(&watch, 1, 5000) != 1 ||
      read(eventsFd_, message, sizeof message) != static_cast<ssize_t>(sizeof message) ||
      message[0] != EventStarted) {
    throw std::runtime_error("the job-control parent did not start the demo");
  }
  std::memcpy(&demoPid_, message + 1, sizeof(int));
  // Only now, after the first message was read whole, so that the waiting methods can look for
  // events without blocking.
  SetNonBlocking(eventsFd_);
}

// Kills whatever has not been seen to end, the demo before its job shell. SIGKILL also ends a
// stopped process, so the waitpid that follows does not hang on one.
PtyProcess::~PtyProcess() {
  if (!exitStatus_) {
    if (demoPid_ > 0) {
      kill(demoPid_, SIGKILL);
    }
    if (childPid_ > 0 && childPid_ != demoPid_) {
      kill(childPid_, SIGKILL);
    }
  }
  // After a direct run whose status was already collected this fails at once; after a job run it
  // reaps the shell, which exits following its last event.
  if (childPid_ > 0) {
    int status = 0;
    waitpid(childPid_, &status, 0);
  }
  for (const int fd : {master_, slave_, eventsFd_, commandsFd_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  std::error_code error;
  std::filesystem::remove_all(directory_, error);
}

termios PtyProcess::Modes() const {
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}

// Status flags belong to the open file description, which the fork shares, so an O_NONBLOCK set by
// the demo on its terminal shows here.
int PtyProcess::StatusFlags() const { return fcntl(slave_, F_GETFL); }

void PtyProcess::SuspendOutput(bool suspended) const { tcflow(slave_, suspended ? TCOOFF : TCOON); }

// Takes only what is there now and never waits. What exceeds the limit stays in the terminal, so a
// test can keep the demo's output backed up.
size_t PtyProcess::ReadAtMost(size_t bytes) {
  size_t taken = 0;
  char chunk[4096];
  while (taken < bytes && master_ >= 0) {
    const ssize_t got = read(master_, chunk, std::min(sizeof chunk, bytes - taken));
    if (got <= 0) {
      break;
    }
    Received(std::string_view(chunk, static_cast<size_t>(got)));
    taken += static_cast<size_t>(got);
  }
  return taken;
}

// Waits until output arrives or the time is up, then reads all there is. After HangUp it only
// sleeps, which keeps the loops that call it from spinning.
void PtyProcess::Pump(double timeoutSeconds) {
  if (master_ < 0) {
    if (timeoutSeconds > 0) {
      poll(nullptr, 0, Milliseconds(timeoutSeconds));
    }
    return;
  }
  pollfd watch{master_, POLLIN, 0};
  if (poll(&watch, 1, Milliseconds(timeoutSeconds)) <= 0) {
    return;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(master_, chunk, sizeof chunk);
    if (got <= 0) {
      return;
    }
    Received(std::string_view(chunk, static_cast<size_t>(got)));
  }
}

// Takes in what the demo wrote and, as a terminal does, answers each status request in it, and
// where asked each device attributes request (one may be cut between two reads).
void PtyProcess::Received(std::string_view bytes) {
  // Three bytes back are enough to find a four-byte request split between two reads.
  const size_t searchFrom = output_.size() >= 3 ? output_.size() - 3 : 0;
  output_.append(bytes);
  struct Answer {
    bool wanted;
    std::string_view request;
    std::string_view answer;
    size_t& answeredUpTo;
  };
  const std::array<Answer, 2> answers{{
      {answerStatusRequests_, "\x1b[5n", "\x1b[0n", answeredUpTo_},
      {answerDeviceAttributes_, "\x1b[c", "\x1b[?62;22c", attributesAnsweredUpTo_},
  }};
  for (const Answer& answer : answers) {
    if (!answer.wanted) {
      continue;
    }
    for (size_t at = output_.find(answer.request, std::max(searchFrom, answer.answeredUpTo));
         at != std::string::npos; at = output_.find(answer.request, at + answer.request.size())) {
      // Without this mark the three-byte "ESC [ c" at the end of one read would lie inside the
      // next search and be answered twice.
      answer.answeredUpTo = at + answer.request.size();
      const ssize_t written = write(master_, answer.answer.data(), answer.answer.size());
      (void)written;  // a demo that has gone takes no answer
    }
  }
}

// Consumes the input the demo has left unread. The non-blocking flag is shared with the demo, so
// it is put back afterwards, or StatusFlags would differ from the start.
std::string PtyProcess::UnreadInput() const {
  std::string unread;
  const int flags = fcntl(slave_, F_GETFL);
  fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
  char chunk[4096];
  for (ssize_t got = read(slave_, chunk, sizeof chunk); got > 0;
       got = read(slave_, chunk, sizeof chunk)) {
    unread.append(chunk, static_cast<size_t>(got));
  }
  fcntl(slave_, F_SETFL, flags);
  return unread;
}

// Text before `from` is ignored, so a test can wait for a second appearance; a `from` beyond the
// output waits for it to grow.
bool PtyProcess::WaitForOutput(std::string_view text, double timeoutSeconds, size_t from) {
  return WaitFor(
      [&](const std::string& output) {
        return output.size() >= from && output.find(text, from) != std::string::npos;
      },
      timeoutSeconds);
}

// The condition is tested before the clock, so a timeout of 0 still judges the output collected so
// far. Waits are cut to 0.05 s, so a condition that looks at something else is asked again too.
bool PtyProcess::WaitFor(const std::function<bool(const std::string& output)>& condition,
                         double timeoutSeconds) {
  const double deadline = Now() + timeoutSeconds;
  for (;;) {
    if (condition(output_)) {
      return true;
    }
    const double left = deadline - Now();
    if (left <= 0) {
      return false;
    }
    Pump(std::min(left, 0.05));
  }
}

// Writes may be partial. When the terminal takes no more, Pump empties the demo's output, because
// a demo blocked on writing would never get round to reading its input. False means that some
// bytes were not delivered.
bool PtyProcess::Send(std::string_view bytes, double timeoutSeconds) {
  const double deadline = Now() + timeoutSeconds;
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (Now() > deadline) {
      return false;
    }
    Pump(0.01);
  }
  return bytes.empty();
}

// Unlike Send, stops as soon as the demo's end is noticed, and returns how many bytes the terminal
// took.
size_t PtyProcess::Flood(std::string_view bytes, double timeoutSeconds) {
  const double deadline = Now() + timeoutSeconds;
  size_t taken = 0;
  while (taken < bytes.size() && Now() < deadline && !exitStatus_) {
    const ssize_t written = write(master_, bytes.data() + taken, bytes.size() - taken);
    if (written > 0) {
      taken += static_cast<size_t>(written);
    }
    Pump(written > 0 ? 0 : 0.005);
    int status = 0;
    // Only in a direct run is the child the demo; in a job run this would collect the shell's
    // status. It is stored because waitpid yields it only once.
    if (childPid_ == demoPid_ && waitpid(childPid_, &status, WNOHANG) == childPid_) {
      exitStatus_ = status;
    }
  }
  return taken;
}

void PtyProcess::Signal(int number) const { kill(demoPid_, number); }

// A changed size makes the kernel send SIGWINCH to the terminal's foreground process group. The
// pixel sizes become 0.
void PtyProcess::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

// Reads the remaining output first, since closing the master discards it. The value -1 then tells
// the other methods that the terminal is gone.
void PtyProcess::HangUp() {
  Pump(0);
  close(master_);
  master_ = -1;
}

// Returns the raw wait status, or nothing at the timeout. A status already collected is returned
// at once, without another waitpid.
std::optional<int> PtyProcess::WaitForExit(double timeoutSeconds) {
  const double deadline = Now() + timeoutSeconds;
  while (!exitStatus_) {
    if (eventsFd_ >= 0) {
      char message[EventBytes] = {};
      // Stop events still in the pipe are read and dropped on the way to the exit event, so
      // WaitForJobStop must be called first by a test that needs them.
      while (read(eventsFd_, message, sizeof message) == static_cast<ssize_t>(sizeof message)) {
        if (message[0] == EventExited) {
          int status = 0;
          std::memcpy(&status, message + 1, sizeof status);
          exitStatus_ = status;
        }
      }
    } else {
      int status = 0;
      if (waitpid(childPid_, &status, WNOHANG) == childPid_) {
        exitStatus_ = status;
      }
    }
    if (exitStatus_) {
      break;
    }
    if (Now() > deadline) {
      return std::nullopt;
    }
    Pump(0.01);
  }
  // The demo may have written its last bytes just before it ended; this brings them into output_.
  Pump(0);
  return exitStatus_;
}

// For direct runs, where the demo is this process's own child. It returns the number of the
// stopping signal, or nothing when the demo ends or the time runs out.
std::optional<int> PtyProcess::WaitForStop(double timeoutSeconds) {
  const double deadline = Now() + timeoutSeconds;
  while (Now() <= deadline) {
    int status = 0;
    const pid_t got = waitpid(childPid_, &status, WNOHANG | WUNTRACED);
    if (got == childPid_ && WIFSTOPPED(status)) {
      Pump(0);
      return WSTOPSIG(status);
    }
    if (got == childPid_) {
      // The child has just been reaped, so WaitForExit and the destructor depend on this record.
      exitStatus_ = status;
      return std::nullopt;
    }
    Pump(0.01);
  }
  return std::nullopt;
}

// The same for job runs, where only the shell can wait for the demo and its events stand in for
// waitpid.
std::optional<int> PtyProcess::WaitForJobStop(double timeoutSeconds) {
  const double deadline = Now() + timeoutSeconds;
  while (Now() <= deadline) {
    char message[EventBytes] = {};
    if (read(eventsFd_, message, sizeof message) == static_cast<ssize_t>(sizeof message)) {
      int value = 0;
      std::memcpy(&value, message + 1, sizeof value);
      if (message[0] == EventStopped) {
        Pump(0);
        return value;
      }
      if (message[0] == EventExited) {
        exitStatus_ = value;
        return std::nullopt;
      }
    }
    Pump(0.01);
  }
  return std::nullopt;
}

// The shell reads one byte after each stop, so this belongs after a WaitForJobStop; a byte sent
// earlier would stay in the pipe and wake the demo at its next stop.
void PtyProcess::ForegroundJob() {
  const char command = CommandForeground;
  if (write(commandsFd_, &command, 1) != 1) {
    throw std::runtime_error("the job-control parent is gone");
  }
}

PlainRun RunWithoutTerminal(double timeoutSeconds) {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  PtyOptions options;
  options.linkPictures = false;
  const std::vector<std::string> environment = DemoEnvironment(options);
  const double start = Now();
  const pid_t child = fork();
  if (child < 0) {
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    // Leaves the test's session, so the demo has no controlling terminal to fall back on.
    setsid();
    const int null = open("/dev/null", O_RDONLY);
    // The copies made by dup2 stay open across execve while the originals close, so the pipes end
    // when the demo does.
    if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
        dup2(err[1], STDERR_FILENO) < 0) {
      _exit(126);
    }
    ExecDemo(options, "/tmp", environment);
  }
  // While the parent held these write ends, its reads would never see end of file.
  close(out[1]);
  close(err[1]);
  PlainRun run;
  const double deadline = start + timeoutSeconds;
  bool outOpen = true;
  bool errOpen = true;
  while ((outOpen || errOpen) && Now() < deadline) {
    pollfd watch[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    if (poll(watch, 2, Milliseconds(deadline - Now())) <= 0) {
      continue;
    }
    char chunk[4096];
    if (watch[0].revents != 0) {
      // Standard output is read and thrown away, so that a full pipe does not block the demo; a
      // read of 0 marks the end.
      outOpen = read(out[0], chunk, sizeof chunk) > 0;
    }
    if (watch[1].revents != 0) {
      const ssize_t got = read(err[0], chunk, sizeof chunk);
      errOpen = got > 0;
      if (got > 0) {
        run.standardError.append(chunk, static_cast<size_t>(got));
      }
    }
  }
  int status = 0;
  if (waitpid(child, &status, WNOHANG) != child) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  run.status = status;
  run.seconds = Now() - start;
  close(out[0]);
  close(err[0]);
  return run;
}

// Judges the output collected so far, so call it after WaitForExit, which gathers the last of it.
void ExpectTerminalGivenBack(const PtyProcess& pty) {
  EXPECT_TRUE(SameModes(pty.Modes(), pty.ModesBefore())) << "terminal modes changed";
  EXPECT_EQ(pty.StatusFlags(), pty.StatusFlagsBefore()) << "the file status flags changed";
  const TerminalEndState end = EndStateOf(pty.Output());
  EXPECT_FALSE(end.alternateScreen) << "left on the alternate screen";
  EXPECT_TRUE(end.cursorVisible) << "cursor left hidden";
  EXPECT_TRUE(end.attributesReset) << "attributes left set";
}

char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state letter follows the name in parentheses, and the name may itself contain ") ".
  // Searching from the end copes with that: "42 (a) b) T 1" gives T. A process that is gone gives
  // '?'.
  const size_t nameEnd = line.rfind(") ");
  return nameEnd == std::string::npos || nameEnd + 2 >= line.size() ? '?' : line[nameEnd + 2];
}

// Takes a raw wait status: on Linux 256 reads "exit 1" and 9 reads "signal 9", while a stop falls
// through to the plain number.
std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) {
    return "exit " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return "signal " + std::to_string(WTERMSIG(status));
  }
  return "status " + std::to_string(status);
}
