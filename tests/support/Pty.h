// Runs the real demo binary on a pseudo-terminal for end-to-end tests: its own session with the
// pty as controlling terminal (or, for job control, as a job of a small shell-like parent), keys
// sent through the master, everything it writes collected, waits bounded by timeouts, and the
// slave's modes readable before and after.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PtyOptions {
  int rows = 50;
  int columns = 80;
  // The window's size in pixels, as a terminal that knows its font tells it; 0 where unknown.
  int xpixel = 0;
  int ypixel = 0;
  // Extra environment entries, "NAME=value"; COLORTERM, TMUX and STY (which tell a multiplexer)
  // are unset unless given here, so that a test runs alike inside tmux or GNU screen.
  std::vector<std::string> environment;
  // The demo's TERM; nullopt leaves TERM unset.
  std::optional<std::string> term = "xterm-256color";
  // Changes the terminal's modes before the demo starts, as a user's own settings would.
  std::function<void(termios& modes)> startModes;
  // The demo's command-line arguments.
  std::vector<std::string> arguments;
  // Link the built pictures (build/pictures/*.raw) into the demo's working directory; without
  // them the demo is told to read its pictures there all the same (--pictures=.), so that it
  // stops with "File not found" when the first picture is due.
  bool linkPictures = true;
  // Without linked pictures: add no --pictures=. either, so that the demo looks for its pictures
  // as it does anywhere (in its own folders), or where the test's own arguments tell it.
  bool searchOwnPictures = false;
  // The program to run; empty for the demo of this build.
  std::string binary;
  // Answer the demo's status requests (ESC [ 5 n) as every terminal does, whenever its output is
  // read; without, the demo finds a terminal that does not answer.
  bool answerStatusRequests = true;
  // Answer the device attributes request (ESC [ c) that ends the round of questions at start, as
  // a VT220 does; without, the round waits its limit for answers that never come.
  bool answerDeviceAttributes = false;
  // The demo's standard input, output and error are the terminal, but it is not the demo's
  // controlling terminal: the demo leads a session of its own without one, as under `setsid`.
  bool controllingTerminal = true;
  // Standard output goes to a file instead of the terminal.
  bool stdoutToFile = false;
  // Standard error goes to a file instead of the terminal.
  bool stderrToFile = false;
  // Signals ignored when the demo starts, as nohup leaves SIGHUP.
  std::vector<int> ignoredSignals;
  // Run the demo as a job of a shell-like parent in the same session: its own process group,
  // so that terminal stop signals reach it. The parent reports stops and continues on request.
  bool jobControl = false;
  // With jobControl: start as a background job (`demo &`), not given the terminal.
  bool background = false;
  // When set, the child runs this instead of the demo binary, on the same terminal and with the
  // same set-up, and exits with its result: for tests of the back end inside a process.
  std::function<int()> childMain;
};

// The state the bytes leave a terminal in, read from the escape sequences.
struct TerminalEndState {
  bool alternateScreen = false;
  bool cursorVisible = true;
  bool attributesReset = true;
};

TerminalEndState EndStateOf(std::string_view output);

// Whether two sets of terminal modes are the same in every field that a program can set.
bool SameModes(const termios& a, const termios& b);

class PtyProcess {
 public:
  explicit PtyProcess(const PtyOptions& options = PtyOptions{});
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // The demo's process id (with jobControl, the job's, not the parent's).
  pid_t Pid() const { return demoPid_; }
  // Everything the demo wrote to the terminal so far.
  const std::string& Output() const { return output_; }
  // The slave's modes now, and as they were before the demo started.
  termios Modes() const;
  const termios& ModesBefore() const { return modesBefore_; }
  // The file status flags of the demo's standard input (shared with the slave kept here), now
  // and before the demo started.
  int StatusFlags() const;
  int StatusFlagsBefore() const { return flagsBefore_; }
  // Suspends or resumes the terminal's output, as a terminal that stops reading would.
  void SuspendOutput(bool suspended) const;
  // What waits unread in the terminal's input: what the shell would read next once the demo has
  // ended.
  std::string UnreadInput() const;
  // Reads at most `bytes` more of what the demo wrote, without waiting, as a slow reader would;
  // returns how many came.
  size_t ReadAtMost(size_t bytes);
  // The working directory the demo runs in and the files its stdout and stderr went to
  // (stdoutToFile, stderrToFile).
  const std::string& Directory() const { return directory_; }
  std::string StdoutFile() const { return directory_ + "/stdout.txt"; }
  std::string StderrFile() const { return directory_ + "/stderr.txt"; }

  // Waits until the output so far meets `condition`; false on timeout.
  bool WaitFor(const std::function<bool(const std::string& output)>& condition,
               double timeoutSeconds);
  // Waits until `text` appears in the output at or after `from`; false on timeout.
  bool WaitForOutput(std::string_view text, double timeoutSeconds, size_t from = 0);
  // Writes bytes to the master as keys typed (all of them, or false after the timeout).
  bool Send(std::string_view bytes, double timeoutSeconds = 2.0);
  // Writes as much of `bytes` as the terminal takes until the demo ends or the timeout passes;
  // returns how many were taken.
  size_t Flood(std::string_view bytes, double timeoutSeconds);
  void Signal(int number) const;
  // Sets the terminal's size, as a window resize does (the kernel sends SIGWINCH).
  void Resize(int rows, int columns);
  // Closes the master: the terminal hangs up.
  void HangUp();

  // The demo's wait status once it ends; nullopt on timeout. Output is collected meanwhile.
  std::optional<int> WaitForExit(double timeoutSeconds);
  // The signal that stopped the demo (it must not be a job-control run); nullopt on timeout.
  std::optional<int> WaitForStop(double timeoutSeconds);
  // jobControl: the signal that stopped the job, after the parent took the terminal back.
  std::optional<int> WaitForJobStop(double timeoutSeconds);
  // jobControl: gives the job the terminal and continues it, as `fg` does.
  void ForegroundJob();

 private:
  // Reads what the demo wrote, waiting at most `timeoutSeconds` for the first bytes.
  void Pump(double timeoutSeconds);
  void StartDirect(const PtyOptions& options, int slave);
  void StartJob(const PtyOptions& options, int slave);
  void Received(std::string_view bytes);

  int master_ = -1;
  int slave_ = -1;
  pid_t childPid_ = -1;  // the process forked here: the demo, or the shell-like parent
  pid_t demoPid_ = -1;
  int eventsFd_ = -1;    // jobControl: the parent's reports
  int commandsFd_ = -1;  // jobControl: requests to the parent
  std::optional<int> exitStatus_;
  bool answerStatusRequests_ = true;
  bool answerDeviceAttributes_ = false;
  size_t answeredUpTo_ = 0;  // requests before this output offset are answered
  size_t attributesAnsweredUpTo_ = 0;
  termios modesBefore_{};
  int flagsBefore_ = 0;
  std::string output_;
  std::string directory_;
};

struct PlainRun {
  int status = 0;  // the wait status
  std::string standardError;
  double seconds = 0;
};

// Runs the demo in a new session with no controlling terminal, stdin from /dev/null and
// stdout and stderr on pipes; kills it after the timeout.
PlainRun RunWithoutTerminal(double timeoutSeconds);

// Checks, as test expectations, that the terminal is as the demo found it: the slave's modes and
// file status flags as before, and the output ending on the normal screen with the cursor shown
// and the attributes reset.
void ExpectTerminalGivenBack(const PtyProcess& pty);

// The state letter of a process as /proc shows it ('S': asleep in a system call, 'Z': dead, not
// yet waited for), or '?' when there is none.
char ProcessState(pid_t pid);

// The wait status as text for failure messages: "exit 0", "signal 2".
std::string DescribeStatus(int status);
