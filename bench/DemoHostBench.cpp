// Many viewers of the demo host at once, through real ssh connections on this machine: the demo
// host of docs/demo-host.md (tests/support/DemoHost.h, so as root), N visitors' `ssh -tt` on
// pseudo-terminals of 80 x 50 started together, each read at full speed and answering the demo's
// questions as a terminal does, and with --slow one more read at 9600 bytes a second, a link that
// takes no more. For each N it prints the host's CPU time per viewer (every process under the
// listening sshd: the demo, the session's sshd that carries its bytes, the login) and peak
// memory; how long the login took; the guy's start after the demo's first byte and the later
// scenes' starts after the box dance, each against the first run's lone viewer; and how far
// behind the demo's clock the slow viewer's refreshes reached it.
//
// The slow viewer's demo writes through a tap, this program again under the name
// quiet-rain-in-front, which passes the bytes on unchanged and notes when each left the demo, so
// that the lag of a refresh is known: from the writing of its first byte to the arrival of its
// last. With --tap every viewer's demo writes through one, which tells the demo's own timing of
// its scenes from what the way to the viewer added.
//
//   build/bench/DemoHostBench [--slow] [--tap] [--times FILE] [N ...]   N = 1 10 50 100 unless
//   given
//
// --times FILE writes every viewer's scene starts, as they arrived and, where tapped, as written,
// the slow viewer's refreshes, and the first eight refreshes of every other tapped viewer (its
// way to the guy).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/DemoHost.h"
#include "tests/support/ShownScene.h"
#include "tests/support/WatchedDemo.h"

namespace {

constexpr double SlowBytesPerSecond = 9600;
// What the slow link may carry at once after an idle moment: 10 ms of it. A larger burst would
// bring a small refresh faster than the link's rate, and the demo would take the link for a
// faster one and send refreshes larger than it carries in its budget of time.
constexpr double SlowBurstBytes = SlowBytesPerSecond * 0.01;
constexpr double RunLimitSeconds = 150;
constexpr const char* InFrontName = "quiet-rain-in-front";
// The variable that tells the tap where to note its times; ssh sends it, as sshd accepts LC_*.
constexpr const char* TapVariable = "LC_QUIET_RAIN_TAP";
constexpr std::string_view RefreshBegin = "\x1b[?2026h";
constexpr std::string_view RefreshEnd = "\x1b[?2026l";

// Set by SIGINT or SIGTERM: the run in progress stops, and the host is taken down as it should be.
volatile sig_atomic_t Stopped = 0;

void Stop(int) { Stopped = 1; }

bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// The tap, run by the account in place of the demo. Without the variable it is the demo at once.
// With it, the demo runs on a pseudo-terminal of the session's size, the session's terminal is
// set raw, so that the bytes go through as they are, and after every read of the demo's output
// the output's length and the moment go into the file that the variable names.
int RunInFront(char** argv) {
  const std::string demo =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quiet-rain";
  argv[0] = const_cast<char*>("quiet-rain");
  const char* logPath = std::getenv(TapVariable);
  if (logPath == nullptr) {
    execv(demo.c_str(), argv);
    return 127;
  }
  termios outer{};
  const bool haveOuter = tcgetattr(STDIN_FILENO, &outer) == 0;
  winsize size{};
  ioctl(STDIN_FILENO, TIOCGWINSZ, &size);
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, haveOuter ? &outer : nullptr, &size);
  if (child == 0) {
    execv(demo.c_str(), argv);
    _exit(127);
  }
  if (child < 0) return 127;
  if (haveOuter) {
    termios raw = outer;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  // A hang-up of the session ends the loop below, which writes out the times and hangs up the
  // demo in turn.
  std::signal(SIGHUP, SIG_IGN);
  FILE* log = std::fopen(logPath, "a");
  size_t total = 0;
  char buffer[65536];
  for (;;) {
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {master, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[1].revents != 0) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // the demo ended and closed its terminal
      total += static_cast<size_t>(got);
      if (log != nullptr) std::fprintf(log, "%zu %.6f\n", total, MonotonicNow());
      if (!WriteAll(STDOUT_FILENO, buffer, static_cast<size_t>(got))) break;
    }
    if (watched[0].revents != 0) {
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) break;  // the session hung up: closing the demo's terminal hangs it up too
      if (!WriteAll(master, buffer, static_cast<size_t>(got))) break;
    }
  }
  if (log != nullptr) std::fclose(log);
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  if (haveOuter) tcsetattr(STDIN_FILENO, TCSANOW, &outer);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// When each byte of a stream arrived (or left): the stream's length after each piece, and when.
class Moments {
 public:
  void Add(size_t lengthAfter, double seconds) { pieces_.push_back({lengthAfter, seconds}); }
  bool Empty() const { return pieces_.empty(); }
  // When the byte at `offset` arrived; -1 when it never did.
  double Of(size_t offset) const {
    const auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                        [](size_t at, const auto& p) { return at < p.first; });
    return piece == pieces_.end() ? -1 : piece->second;
  }
  double First() const { return pieces_.empty() ? -1 : pieces_.front().second; }

 private:
  std::vector<std::pair<size_t, double>> pieces_;
};

Moments ReadTap(const std::string& path) {
  Moments moments;
  std::ifstream file(path);
  size_t length = 0;
  double seconds = 0;
  while (file >> length >> seconds) moments.Add(length, seconds);
  return moments;
}

struct Viewer {
  pid_t ssh = -1;
  int master = -1;
  bool slow = false;
  bool ended = false;
  double startSeconds = 0;
  std::string tapPath;  // where its tap notes the demo's writes; empty when not tapped
  std::string output;
  Moments arrivals;
  Moments written;  // from the tap, after the run
  size_t answeredUpTo = 0;
  double credit = 0;  // bytes the slow link may still carry now
};

Viewer StartViewer(const DemoHost& host, bool slow, const std::string& tapPath) {
  Viewer viewer;
  viewer.slow = slow;
  viewer.tapPath = tapPath;
  winsize size{};
  size.ws_row = 50;
  size.ws_col = 80;
  viewer.startSeconds = MonotonicNow();
  viewer.ssh = forkpty(&viewer.master, nullptr, nullptr, &size);
  if (viewer.ssh == 0) {
    // The viewers' ssh runs on the host's machine here, as no visitor's does. Its default key
    // exchange, sntrup761x25519, leaves the costly part to the client (the key pair of the
    // lattice scheme, some 0.15 s of CPU each), which a crowd of viewers started at once spends
    // on the host's cores; with plain curve25519 their login costs the host what a visitor's
    // would, and the client next to nothing.
    std::vector<std::string> options = {"-tt", "-o", "KexAlgorithms=curve25519-sha256"};
    if (!tapPath.empty()) {
      setenv(TapVariable, tapPath.c_str(), 1);
      options.insert(options.end(), {"-o", std::string("SendEnv=") + TapVariable});
    }
    std::vector<std::string> arguments = host.SshArguments(options);
    arguments.insert(arguments.begin(), DemoHost::SshProgram);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    setenv("TERM", "xterm", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  fcntl(viewer.master, F_SETFL, fcntl(viewer.master, F_GETFL) | O_NONBLOCK);
  return viewer;
}

// Answers what the demo asks, as a terminal does: its status requests, and its device attributes
// as a VT100's.
void Answer(Viewer& viewer) {
  const std::pair<const char*, const char*> answers[] = {{"\x1b[5n", "\x1b[0n"},
                                                         {"\x1b[c", "\x1b[?1;2c"}};
  const size_t from = viewer.answeredUpTo > 4 ? viewer.answeredUpTo - 4 : 0;
  std::vector<std::pair<size_t, const char*>> found;
  for (const auto& [question, answer] : answers) {
    for (size_t at = viewer.output.find(question, from); at != std::string::npos;
         at = viewer.output.find(question, at + 1)) {
      if (at + std::strlen(question) > viewer.answeredUpTo) found.push_back({at, answer});
    }
  }
  std::sort(found.begin(), found.end());
  for (const auto& [at, answer] : found) WriteAll(viewer.master, answer, std::strlen(answer));
  viewer.answeredUpTo = viewer.output.size();
}

void Read(Viewer& viewer, double elapsed) {
  char buffer[65536];
  size_t allowed = sizeof buffer;
  if (viewer.slow) {
    viewer.credit = std::min(viewer.credit + elapsed * SlowBytesPerSecond, SlowBurstBytes);
    allowed = static_cast<size_t>(viewer.credit);
    if (allowed == 0) return;
  }
  const ssize_t got = read(viewer.master, buffer, allowed);
  if (got > 0) {
    viewer.output.append(buffer, static_cast<size_t>(got));
    viewer.arrivals.Add(viewer.output.size(), MonotonicNow());
    if (viewer.slow) viewer.credit -= static_cast<double>(got);
    Answer(viewer);
  } else if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
    viewer.ended = true;
  }
}

// A process's fields from /proc/<pid>/stat, its CPU times in seconds.
struct ProcessStat {
  std::string name;
  pid_t parent = 0;
  double cpuSeconds = 0;
  long rssKb = 0;
};

bool ReadStat(const std::filesystem::path& process, ProcessStat& stat) {
  std::ifstream file(process / "stat");
  std::string line;
  std::getline(file, line);
  const size_t open = line.find('(');
  const size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  stat.name = line.substr(open + 1, close - open - 1);
  std::istringstream fields(line.substr(close + 2));
  std::string skip;
  long parent = 0;
  fields >> skip >> parent;
  for (int k = 0; k < 9; ++k) fields >> skip;
  double times[2] = {};
  for (double& time : times) fields >> time;
  for (int k = 0; k < 8; ++k) fields >> skip;
  long rssPages = 0;
  fields >> rssPages;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  stat.parent = static_cast<pid_t>(parent);
  stat.cpuSeconds = (times[0] + times[1]) / tick;
  stat.rssKb = rssPages * sysconf(_SC_PAGESIZE) / 1024;
  return static_cast<bool>(fields);
}

// The processes under the listening sshd now.
std::map<pid_t, ProcessStat> ProcessesUnder(pid_t server) {
  std::map<pid_t, ProcessStat> all;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcessStat stat;
    if (ReadStat(entry.path(), stat)) all[std::stoi(name)] = stat;
  }
  std::map<pid_t, ProcessStat> under;
  for (const auto& [pid, stat] : all) {
    for (pid_t up = stat.parent; up > 1; up = all.count(up) ? all[up].parent : 0) {
      if (up == server) {
        under[pid] = stat;
        break;
      }
    }
  }
  return under;
}

struct Run {
  std::vector<Viewer> viewers;
  double cpuSeconds = 0;       // all of the host's work for the viewers, as sampled
  double demoCpuSeconds = 0;   // the demos' part of it
  double relayCpuSeconds = 0;  // the part of the sshd processes that carry the demos' bytes
  long peakRssKb = 0;
};

// The host's processes sampled five times a second in a thread of their own, so that walking
// /proc never keeps the viewers' terminals waiting to be read: the peak of their resident memory
// and the CPU time of each process at its last sample (so a process that lives less than 0.2 s,
// such as PAM's scripts at a login, may be missed).
class HostSampler {
 public:
  explicit HostSampler(pid_t server)
      : thread_([this, server] {
          while (!done_) {
            long rss = 0;
            for (const auto& [pid, stat] : ProcessesUnder(server)) {
              // The tap is the benchmark's, not the host's (its name cut to 15 letters).
              if (stat.name == std::string(InFrontName).substr(0, 15)) continue;
              Seen& seen = seen_[pid];
              seen.cpuSeconds = std::max(seen.cpuSeconds, stat.cpuSeconds);
              if (stat.name == "quiet-rain") {
                seen.part = Part::Demo;
              } else if (seen.part == Part::Login && IsSessionRelay(pid)) {
                seen.part = Part::Relay;
              }
              rss += stat.rssKb;
            }
            peakRssKb_ = std::max(peakRssKb_, rss);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
          }
        }) {}
  void Finish(Run& run) {
    done_ = true;
    thread_.join();
    for (const auto& [pid, seen] : seen_) {
      run.cpuSeconds += seen.cpuSeconds;
      if (seen.part == Part::Demo) run.demoCpuSeconds += seen.cpuSeconds;
      if (seen.part == Part::Relay) run.relayCpuSeconds += seen.cpuSeconds;
    }
    run.peakRssKb = peakRssKb_;
  }

 private:
  std::atomic<bool> done_{false};
  // What a process does for a viewer: the login (sshd before the session, and its privileged
  // part, which opens the session through PAM), the session's sshd that carries the demo's bytes
  // to the network, or the demo.
  enum class Part { Login, Relay, Demo };
  struct Seen {
    double cpuSeconds = 0;
    Part part = Part::Login;
  };
  // The session's sshd names itself "sshd: user@pts/N".
  static bool IsSessionRelay(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::string title;
    std::getline(file, title, '\0');
    return title.starts_with("sshd: ") && title.find('@') != std::string::npos;
  }
  std::map<pid_t, Seen> seen_;
  long peakRssKb_ = 0;
  std::thread thread_;
};

Run RunViewers(const DemoHost& host, int count, bool slow, bool tapAll,
               const std::string& tapFolder) {
  Run run;
  HostSampler sampler(host.Server());
  const auto tapPath = [&](size_t k) {
    const std::string path = tapFolder + "/viewer" + std::to_string(k);
    std::ofstream{path};
    std::filesystem::permissions(
        path, std::filesystem::perms::all & ~std::filesystem::perms::owner_exec &
                  ~std::filesystem::perms::group_exec & ~std::filesystem::perms::others_exec);
    return path;
  };
  for (int k = 0; k < count; ++k) {
    run.viewers.push_back(
        StartViewer(host, false, tapAll ? tapPath(static_cast<size_t>(k)) : std::string()));
  }
  if (slow) run.viewers.push_back(StartViewer(host, true, tapPath(static_cast<size_t>(count))));
  double last = MonotonicNow();
  while (!Stopped && MonotonicNow() - run.viewers.front().startSeconds < RunLimitSeconds) {
    std::vector<pollfd> watched;
    std::vector<Viewer*> open;
    for (Viewer& viewer : run.viewers) {
      if (viewer.ended) continue;
      watched.push_back({viewer.master, POLLIN, 0});
      open.push_back(&viewer);
    }
    if (watched.empty()) break;
    // The slow viewer's link carries a few bytes every few milliseconds.
    poll(watched.data(), watched.size(), 5);
    const double now = MonotonicNow();
    for (size_t k = 0; k < open.size(); ++k) {
      if (open[k]->slow || watched[k].revents != 0) Read(*open[k], now - last);
    }
    last = now;
  }
  sampler.Finish(run);
  for (Viewer& viewer : run.viewers) {
    kill(viewer.ssh, SIGTERM);
    waitpid(viewer.ssh, nullptr, 0);
    close(viewer.master);
    if (!viewer.tapPath.empty()) viewer.written = ReadTap(viewer.tapPath);
  }

  return run;
}

// A scene's start for a viewer: when the refresh that first showed it arrived, and when the demo
// wrote that refresh's first byte (where its writes were tapped; else -1), in seconds on the
// monotonic clock.
struct SceneTime {
  ShownScene scene;
  double arrivedSeconds;
  double writtenSeconds;
};

std::vector<SceneTime> SceneTimes(const Viewer& viewer) {
  std::vector<SceneTime> times;
  for (const SceneStart& start : SceneStarts(viewer.output)) {
    const double arrived = viewer.arrivals.Of(start.offset - 1);
    const size_t begin = viewer.output.rfind(RefreshBegin, start.offset - 1);
    const double written =
        viewer.written.Empty() || begin == std::string::npos ? -1 : viewer.written.Of(begin);
    if (arrived >= 0) times.push_back({start.scene, arrived, written});
  }
  return times;
}

// The refreshes that reached the slow viewer: how many, and their lags (from the demo's writing
// of the first byte to the arrival of the last), median and worst.
struct Lags {
  size_t refreshes = 0;
  double median = -1;
  double worst = -1;
  double worstAtSeconds = -1;  // the worst one's arrival, from the viewer's guy
};

// Every whole refresh in `output`: where its first byte and its last byte stand.
std::vector<std::pair<size_t, size_t>> Refreshes(const std::string& output) {
  std::vector<std::pair<size_t, size_t>> refreshes;
  for (size_t end = output.find(RefreshEnd); end != std::string::npos;
       end = output.find(RefreshEnd, end + 1)) {
    const size_t begin = output.rfind(RefreshBegin, end);
    if (begin != std::string::npos) refreshes.push_back({begin, end + RefreshEnd.size() - 1});
  }
  return refreshes;
}

Lags RefreshLags(const Viewer& viewer, double guySeconds) {
  Lags lags;
  if (viewer.written.Empty()) return lags;
  std::vector<double> all;
  for (const auto& [begin, last] : Refreshes(viewer.output)) {
    const double lag = viewer.arrivals.Of(last) - viewer.written.Of(begin);
    if (lag > lags.worst) {
      lags.worst = lag;
      lags.worstAtSeconds = viewer.arrivals.Of(last) - guySeconds;
    }
    all.push_back(lag);
  }
  lags.refreshes = all.size();
  if (!all.empty()) {
    std::sort(all.begin(), all.end());
    lags.median = all[all.size() / 2];
  }
  return lags;
}

// Whether the viewer saw the lone viewer's scenes in the same order.
bool SameScenes(const std::vector<SceneTime>& times, const std::vector<SceneTime>& lone) {
  if (times.size() != lone.size() || times.empty()) return false;
  for (size_t j = 0; j < times.size(); ++j) {
    if (times[j].scene != lone[j].scene) return false;
  }
  return true;
}

void WriteTimes(FILE* file, int count, size_t index, const Viewer& viewer,
                const std::vector<SceneTime>& times) {
  std::fprintf(file, "%d %zu %s start %.6f first %.6f written %.6f", count, index,
               viewer.slow ? "slow" : "fast", viewer.startSeconds, viewer.arrivals.First(),
               viewer.written.First());
  for (const SceneTime& time : times) {
    std::fprintf(file, " %s %.6f %.6f", NameOf(time.scene), time.arrivedSeconds,
                 time.writtenSeconds);
  }
  std::fprintf(file, "\n");
  if (viewer.written.Empty()) return;
  // The refreshes of the slow viewer, and a fast viewer's first ones (its way to the guy): when
  // each was written, its bytes, and when its last byte came.
  const std::vector<std::pair<size_t, size_t>> refreshes = Refreshes(viewer.output);
  const size_t shown = viewer.slow ? refreshes.size() : std::min<size_t>(refreshes.size(), 8);
  for (size_t k = 0; k < shown; ++k) {
    const auto& [begin, last] = refreshes[k];
    std::fprintf(file, "refresh %.6f %zu %.6f\n", viewer.written.Of(begin), last + 1 - begin,
                 viewer.arrivals.Of(last));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::filesystem::path(argv[0]).filename() == InFrontName) return RunInFront(argv);
  bool slow = false;
  bool tapAll = false;
  FILE* timesFile = nullptr;
  std::vector<int> counts;
  for (int k = 1; k < argc; ++k) {
    const std::string argument = argv[k];
    if (argument == "--slow") {
      slow = true;
    } else if (argument == "--tap") {
      tapAll = true;
    } else if (argument == "--times" && k + 1 < argc) {
      timesFile = std::fopen(argv[++k], "w");
    } else {
      counts.push_back(std::atoi(argv[k]));
    }
  }
  if (counts.empty()) counts = {1, 10, 50, 100};
  std::signal(SIGINT, Stop);
  std::signal(SIGTERM, Stop);
  // The tap's files, which the account writes.
  char tapPattern[] = "/tmp/quiet-rain-tap-XXXXXX";
  if (mkdtemp(tapPattern) == nullptr) return 1;
  const std::string tapFolder = tapPattern;
  chmod(tapFolder.c_str(), 0755);
  int status = 0;
  {
    // Enough connections logging in at once for every viewer (sshd drops some from 10 by
    // default).
    const DemoHost host("MaxStartups 250:30:500\n", "/proc/self/exe");
    if (!host.Unavailable().empty()) {
      std::fprintf(stderr, "DemoHostBench: %s\n", host.Unavailable().c_str());
      status = 1;
    }
    // The lone viewer of the first run: its scene starts, and when its demo's first byte came.
    std::vector<SceneTime> lone;
    double loneFirst = 0;
    if (status == 0) {
      std::printf(
          "viewers | host CPU s per viewer (the demo's, the session sshd's, the login's) | peak MB "
          "per viewer | all scenes | "
          "login: ssh start to the demo's first byte, median, worst | guy after the demo's first "
          "byte against the lone run, worst | later scenes from the box dance against the lone "
          "run, worst | scenes from the own guy against the lone run, worst | slow viewer: "
          "scenes, refreshes (a fast viewer's), lag median, worst (s after its guy) | the "
          "machine's load over the last minute, at the end\n");
    }
    for (const int count : counts) {
      if (status != 0) break;
      const Run run = RunViewers(host, count, slow, tapAll, tapFolder);
      if (Stopped) break;
      if (lone.empty()) {
        lone = SceneTimes(run.viewers.front());
        loneFirst = run.viewers.front().arrivals.First();
      }
      int complete = 0;
      std::vector<double> logins;
      double worstGuy = 0;
      double worstLater = 0;
      double worstFromGuy = 0;
      // Where the demos' writes were tapped: how long after its first byte each demo wrote its
      // guy, and how long the scenes' first refreshes took from the demo to the viewer.
      double worstGuyWritten = 0;
      double worstDelivery = 0;
      std::string slowText = "-";
      for (size_t index = 0; index < run.viewers.size(); ++index) {
        const Viewer& viewer = run.viewers[index];
        const std::vector<SceneTime> times = SceneTimes(viewer);
        if (timesFile != nullptr) WriteTimes(timesFile, count, index, viewer, times);
        const double guy = times.empty() ? -1 : times[0].arrivedSeconds;
        if (viewer.slow) {
          const Lags lags = RefreshLags(viewer, guy);
          char text[160];
          std::snprintf(text, sizeof text, "%zu of %zu, %zu (%zu), %.3f s, %.3f s (%.1f s)",
                        times.size(), lone.size(), lags.refreshes,
                        Refreshes(run.viewers.front().output).size(), lags.median, lags.worst,
                        lags.worstAtSeconds);
          slowText = text;
          continue;
        }
        const double first = viewer.arrivals.First();
        logins.push_back(first - viewer.startSeconds);
        if (!SameScenes(times, lone)) continue;
        ++complete;
        // The demo's start to its guy: its questions and its first refreshes, each awaiting the
        // terminal's answer. What came before the first byte is ssh's, sshd's and the login's.
        worstGuy =
            std::max(worstGuy, std::fabs((guy - first) - (lone[0].arrivedSeconds - loneFirst)));
        // From the box dance on every scene starts at a step of the demo's clock, in the lone
        // run too, so the differences are the demo's timing and the way to the viewer, whatever
        // moment within a step the guy began at.
        for (size_t j = 1; j < times.size(); ++j) {
          worstLater =
              std::max(worstLater, std::fabs((times[j].arrivedSeconds - times[1].arrivedSeconds) -
                                             (lone[j].arrivedSeconds - lone[1].arrivedSeconds)));
          worstFromGuy =
              std::max(worstFromGuy, std::fabs((times[j].arrivedSeconds - guy) -
                                               (lone[j].arrivedSeconds - lone[0].arrivedSeconds)));
        }
        if (!viewer.written.Empty()) {
          worstGuyWritten =
              std::max(worstGuyWritten, times[0].writtenSeconds - viewer.written.First());
          for (const SceneTime& time : times) {
            worstDelivery = std::max(worstDelivery, time.arrivedSeconds - time.writtenSeconds);
          }
        }
      }
      // The machine is shared: how busy it was tells how far the figures are the host's own.
      double load = -1;
      getloadavg(&load, 1);
      std::sort(logins.begin(), logins.end());
      const double viewers = static_cast<double>(run.viewers.size());
      std::printf(
          "%d%s | %.3f (%.3f, %.3f, %.3f) | %.1f | %d of %d | %.3f s, %.3f s | %.3f s | %.3f s | "
          "%.3f s | %s | %.2f\n",
          count, slow ? "+1" : "", run.cpuSeconds / viewers, run.demoCpuSeconds / viewers,
          run.relayCpuSeconds / viewers,
          (run.cpuSeconds - run.demoCpuSeconds - run.relayCpuSeconds) / viewers,
          static_cast<double>(run.peakRssKb) / 1024.0 / viewers, complete, count,
          logins[logins.size() / 2], logins.back(), worstGuy, worstLater, worstFromGuy,
          slowText.c_str(), load);
      if (tapAll) {
        std::printf(
            "    tapped: guy written after the demo's first byte, worst %.3f s; scenes' "
            "first refreshes from the demo to the viewer, worst %.4f s\n",
            worstGuyWritten, worstDelivery);
      }
      std::fflush(stdout);
    }
  }
  if (timesFile != nullptr) std::fclose(timesFile);
  std::error_code error;
  std::filesystem::remove_all(tapFolder, error);
  return status;
}
