// The demo on Debian's kernel under QEMU.
#include "tests/support/ConsoleMachine.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/Command.h"
#include "tests/support/ScreenText.h"

namespace {

using Clock = std::chrono::steady_clock;

// Monitor() reads until its input ends in this text, then cuts the same number of characters off
// the answer.
constexpr const char* Prompt = "(qemu) ";
// The exit status of the helper scripts where this machine lacks what they need.
constexpr int CannotRunHereStatus = 3;

// A file that cannot be opened reads as an empty string, so a caller may poll for a log that does
// not exist yet.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Makes one shell word of any text: a quote inside closes the quoted part, stands escaped, and
// opens the next, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A helper script run to its end: its standard output and status; what it says on its standard
// error goes to the file `errors`.
CommandResult RunScript(const std::string& script, const std::string& arguments,
                        const std::string& errors) {
  return RunCommand("bash " +
                    Quoted(std::string(QUIET_RAIN_SOURCE_DIR) + "/tests/support/" + script) + " " +
                    arguments + " 2>" + Quoted(errors));
}

// Takes the line end off a command's output, so that a printed path can stand as an argument as it
// is; leading blanks stay.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

// The caller keeps x and y inside the picture. At a width of 720, pixel (2, 1) starts at byte 3 *
// (1 * 720 + 2) = 2166.
Rgb ScreenImage::At(int x, int y) const {
  const auto at =
      3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
  return Rgb{rgb[at], rgb[at + 1], rgb[at + 2]};
}

bool ShowsVgaColor(const Rgb& shown, uint8_t vga) {
  // Only the low four bits choose the colour, so 17 looks up the same entry as 1.
  const Rgb& want = VgaPalette[vga & 15];
  return std::abs(shown.red - want.red) <= 4 && std::abs(shown.green - want.green) <= 4 &&
         std::abs(shown.blue - want.blue) <= 4;
}

// A failed start throws nothing: the object exists all the same, and Unavailable() tells why.
ConsoleMachine::ConsoleMachine(const std::string& kernelVga) { Start(kernelVga); }

ConsoleMachine::~ConsoleMachine() {
  if (monitor_ >= 0) {
    close(monitor_);
  }
  if (qemu_ > 0) {
    // SIGKILL cannot be caught, so the blocking wait that follows comes to an end, and it leaves
    // no zombie. QEMU is gone before its folder is removed. Wherever QEMU was already waited for,
    // qemu_ is -1, so a process id that may since belong to another process is not signalled.
    kill(qemu_, SIGKILL);
    waitpid(qemu_, nullptr, 0);
  }
  if (!directory_.empty()) {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

void ConsoleMachine::Fail(const std::string& why, bool cannotRunHere) {
  // The first reason stays; a later failure does not replace it or its flag.
  if (unavailable_.empty()) {
    unavailable_ = why;
    cannotRunHere_ = cannotRunHere;
  }
}

void ConsoleMachine::Start(const std::string& kernelVga) {
  // The output matters as well as the status: it is the full path that execv needs below, as execv
  // does not search PATH.
  const CommandResult qemu = RunCommand("command -v qemu-system-x86_64");
  if (!qemu.Succeeded()) {
    Fail("qemu-system-x86_64 not found (Debian: qemu-system-x86)", true);
    return;
  }
  // mkdtemp writes the folder's name over the X's, so this must be a writable array, not a pointer
  // to a literal.
  char pattern[] = "/tmp/quiet-rain-console-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    Fail("no temporary folder");
    return;
  }
  // Set as soon as the folder exists, so that the destructor removes it whichever later step
  // fails.
  directory_ = pattern;
  const std::string errors = directory_ + "/errors";

  const CommandResult kernel = RunScript(
      "debian-kernel.sh", Quoted(std::string(QUIET_RAIN_BUILD_DIR) + "/linux-console"), errors);
  if (!kernel.Succeeded()) {
    // The exit status means something only where the script ended by itself. Status 3 marks a lack
    // on this machine; another status, or death by a signal, counts as an ordinary failure.
    const bool here = WIFEXITED(kernel.status) && WEXITSTATUS(kernel.status) == CannotRunHereStatus;
    Fail("Debian's kernel: " + Trimmed(ReadFile(errors)), here);
    return;
  }
  const std::string initramfs = directory_ + "/initramfs.gz";
  // The shell empties the errors file when it opens it again, so a message read after this holds
  // only what this script said.
  const CommandResult made = RunScript(
      "console-initramfs.sh",
      Quoted(initramfs) + " " + Quoted(QUIET_RAIN_BINARY) + " " + Quoted(PicturesDirectory()),
      errors);
  if (!made.Succeeded()) {
    const bool here = WIFEXITED(made.status) && WEXITSTATUS(made.status) == CannotRunHereStatus;
    Fail("the initramfs: " + Trimmed(ReadFile(errors)), here);
    return;
  }

  // Kernel messages go to the serial port only, so that nothing but the demo writes on the
  // console; no boot logo on the framebuffer.
  std::string append = "console=ttyS0 quiet logo.nologo";
  if (!kernelVga.empty()) {
    append += " vga=" + kernelVga;
  }
  const std::string socketPath = directory_ + "/monitor";
  // The first entry is both the program to run and its argv[0]. With wait=off the guest boots
  // without waiting for a monitor connection; the serial file is the one SerialLog() reads.
  const std::vector<std::string> arguments = {Trimmed(qemu.output),
                                              "-accel",
                                              "tcg",
                                              "-m",
                                              "256",
                                              "-smp",
                                              "1",
                                              "-display",
                                              "none",
                                              "-vga",
                                              "std",
                                              "-nic",
                                              "none",
                                              "-parallel",
                                              "none",
                                              "-no-reboot",
                                              "-kernel",
                                              Trimmed(kernel.output),
                                              "-initrd",
                                              initramfs,
                                              "-append",
                                              append,
                                              "-serial",
                                              "file:" + directory_ + "/serial",
                                              "-monitor",
                                              "unix:" + socketPath + ",server=on,wait=off"};
  const std::string log = directory_ + "/qemu.log";
  // Taken before the fork, for the child to compare with its own parent.
  const pid_t parent = getpid();
  qemu_ = fork();
  if (qemu_ == 0) {
    // QEMU goes with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl. If the test ended between fork
    // and prctl, the child already has another parent and no signal would come, so it leaves here.
    if (getppid() != parent) _exit(127);
    std::FILE* out = std::fopen(log.c_str(), "w");
    if (out != nullptr) {
      dup2(fileno(out), STDOUT_FILENO);
      dup2(fileno(out), STDERR_FILENO);
    }
    std::vector<char*> argv;
    // The pointers lead into the strings of `arguments`, which must stay unchanged until execv;
    // the null pointer after them ends the list.
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit leaves out the exit handlers and the buffered output
    // copied from the test process.
    _exit(127);
  }
  if (qemu_ < 0) {
    Fail("fork failed");
    return;
  }

  // The monitor's socket is there once QEMU has read its arguments.
  const Clock::time_point start = Clock::now();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts zeroed and its last byte is never written, so the path stays
  // null-terminated.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  // Until QEMU listens, connect fails; each try takes a new socket and closes it on failure, for
  // up to 20 seconds.
  while (monitor_ < 0 && SecondsSince(start) < 20) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      monitor_ = fd;
      break;
    }
    close(fd);
    // WNOHANG gives 0 while QEMU runs and its id once it has ended. That call also takes its
    // status, so qemu_ is reset to keep the destructor from signalling the id.
    if (waitpid(qemu_, nullptr, WNOHANG) == qemu_) {
      qemu_ = -1;
      Fail("QEMU ended at once: " + ReadFile(log));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (monitor_ < 0) {
    Fail("QEMU's monitor did not open: " + ReadFile(log));
    return;
  }
  // An empty command sends nothing and reads the greeting up to the first prompt. Left unread,
  // that prompt could be taken for the end of the first real command's answer.
  if (!Monitor("")) {
    Fail("QEMU's monitor does not answer: " + ReadFile(log));
  }
}

bool ConsoleMachine::WaitForSerial(const std::string& text, double timeoutSeconds) const {
  const Clock::time_point start = Clock::now();
  // The whole log is searched each time, so text written before the call counts too, and it is
  // looked for at least once even with a timeout of 0.
  while (SerialLog().find(text) == std::string::npos) {
    if (SecondsSince(start) > timeoutSeconds) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string ConsoleMachine::SerialLog() const {
  return directory_.empty() ? std::string() : ReadFile(directory_ + "/serial");
}

std::optional<std::string> ConsoleMachine::Monitor(const std::string& command) {
  if (monitor_ < 0) {
    return std::nullopt;
  }
  const std::string line = command + "\n";
  if (!command.empty() &&
      write(monitor_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    return std::nullopt;
  }
  // The answer ends in the next prompt; a screendump is written by then.
  std::string answer;
  const Clock::time_point start = Clock::now();
  while (!answer.ends_with(Prompt)) {
    pollfd readable{monitor_, POLLIN, 0};
    // Each poll waits a second at most, so the limit of 30 seconds is still checked when QEMU
    // stays silent.
    if (SecondsSince(start) > 30 || poll(&readable, 1, 1000) < 0) {
      return std::nullopt;
    }
    // No event means that poll timed out. A hang-up goes on to read, which may still find bytes
    // and otherwise returns 0 for the closed end.
    if ((readable.revents & (POLLIN | POLLHUP)) == 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t length = read(monitor_, buffer, sizeof buffer);
    if (length <= 0) {
      return std::nullopt;
    }
    answer.append(buffer, static_cast<size_t>(length));
  }
  answer.resize(answer.size() - std::strlen(Prompt));
  return answer;
}

std::optional<ScreenImage> ConsoleMachine::Screen() {
  // The counter gives every dump of this machine a name of its own.
  const std::string path = directory_ + "/screen" + std::to_string(dumps_++) + ".ppm";
  if (!Monitor("screendump " + path)) {
    return std::nullopt;
  }
  const std::string file = ReadFile(path);
  std::remove(path.c_str());
  // P6, width, height, 255, each followed by one blank, then the pixels.
  std::istringstream header(file);
  std::string magic;
  int width = 0;
  int height = 0;
  int maximum = 0;
  header >> magic >> width >> height >> maximum;
  // tellg stands just after the 255, and one more byte skips the blank: for "P6\n720 400\n255\n"
  // that is 14 + 1 = 15. Blanks must not be skipped by >> here, as the first pixel byte may look
  // like one.
  const auto pixels = static_cast<size_t>(header.tellg()) + 1;
  // At 720 x 400 this is 864000 bytes. A file shorter than header and pixels together is refused
  // below, which keeps the copy inside the file.
  const size_t bytes = 3 * static_cast<size_t>(width) * static_cast<size_t>(height);
  if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0 ||
      file.size() < pixels + bytes) {
    return std::nullopt;
  }
  ScreenImage image{static_cast<int16_t>(width), static_cast<int16_t>(height), {}};
  image.rgb.assign(file.begin() + static_cast<std::ptrdiff_t>(pixels),
                   file.begin() + static_cast<std::ptrdiff_t>(pixels + bytes));
  return image;
}

bool ConsoleMachine::WaitForExit(double timeoutSeconds) {
  const Clock::time_point start = Clock::now();
  // Also true at once where QEMU was never started or its end was already seen. After a timeout it
  // keeps running, and a later call or the destructor can still deal with it.
  while (qemu_ > 0) {
    if (waitpid(qemu_, nullptr, WNOHANG) == qemu_) {
      qemu_ = -1;
      return true;
    }
    if (SecondsSince(start) > timeoutSeconds) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}
