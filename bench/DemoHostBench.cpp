// Many viewers of the demo host at once, through real ssh connections on this machine: the demo
// host of docs/demo-host.md (tests/support/DemoHost.h, so as root), N visitors' `ssh -tt` on
// pseudo-terminals of 80 x 50 started together, each read at full speed and answering the demo's
// questions as a terminal does, and with --slow one more read at 9600 bytes a second, a link that
// takes no more. For each N it prints the host's CPU time and peak memory per viewer (every
// process under the listening sshd: each connection's sshd and its demo), and how late each
// viewer's scenes started against the first run's lone viewer.
//
//   build/bench/DemoHostBench [--slow] [N ...]     N = 1 10 50 100 unless given
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include <vector>

#include "tests/support/DemoHost.h"
#include "tests/support/ShownScene.h"
#include "tests/support/WatchedDemo.h"

namespace {

constexpr double SlowBytesPerSecond = 9600;
constexpr double RunLimitSeconds = 150;

// Set by SIGINT or SIGTERM: the run in progress stops, and the host is taken down as it should be.
volatile sig_atomic_t Stopped = 0;

void Stop(int) { Stopped = 1; }

struct Viewer {
  pid_t ssh = -1;
  int master = -1;
  bool slow = false;
  bool ended = false;
  double startSeconds = 0;
  std::string output;
  std::vector<std::pair<size_t, double>> arrivals;  // the output's length after a read, and when
  size_t answeredUpTo = 0;
  double credit = 0;  // bytes the slow link may still carry now
};

Viewer StartViewer(const DemoHost& host, bool slow) {
  Viewer viewer;
  viewer.slow = slow;
  winsize size{};
  size.ws_row = 50;
  size.ws_col = 80;
  viewer.startSeconds = MonotonicNow();
  viewer.ssh = forkpty(&viewer.master, nullptr, nullptr, &size);
  if (viewer.ssh == 0) {
    std::vector<std::string> arguments = host.SshArguments({"-tt"});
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
  for (const auto& [at, answer] : found) {
    const ssize_t written = write(viewer.master, answer, std::strlen(answer));
    (void)written;
  }
  viewer.answeredUpTo = viewer.output.size();
}

void Read(Viewer& viewer, double elapsed) {
  char buffer[65536];
  size_t allowed = sizeof buffer;
  if (viewer.slow) {
    viewer.credit = std::min(viewer.credit + elapsed * SlowBytesPerSecond, 512.0);
    allowed = static_cast<size_t>(viewer.credit);
    if (allowed == 0) return;
  }
  const ssize_t got = read(viewer.master, buffer, allowed);
  if (got > 0) {
    viewer.output.append(buffer, static_cast<size_t>(got));
    viewer.arrivals.push_back({viewer.output.size(), MonotonicNow()});
    if (viewer.slow) viewer.credit -= static_cast<double>(got);
    Answer(viewer);
  } else if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
    viewer.ended = true;
  }
}

// The processes under the listening sshd, and their CPU seconds and resident memory in KB.
struct ProcessSample {
  double cpuSeconds = 0;
  long rssKb = 0;
};

std::map<pid_t, ProcessSample> SampleUnder(pid_t server) {
  std::map<pid_t, pid_t> parents;
  std::map<pid_t, ProcessSample> samples;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream statFile(entry.path() / "stat");
    std::string stat;
    std::getline(statFile, stat);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    long ppid = 0;
    fields >> state >> ppid;
    std::string skip;
    for (int k = 0; k < 9; ++k) fields >> skip;
    double utime = 0;
    double stime = 0;
    fields >> utime >> stime;
    for (int k = 0; k < 8; ++k) fields >> skip;
    long rssPages = 0;
    fields >> rssPages;
    const pid_t pid = std::stoi(name);
    parents[pid] = static_cast<pid_t>(ppid);
    samples[pid] = {(utime + stime) / tick, rssPages * sysconf(_SC_PAGESIZE) / 1024};
  }
  std::map<pid_t, ProcessSample> under;
  for (const auto& [pid, sample] : samples) {
    for (pid_t up = parents[pid]; up > 1; up = parents.count(up) ? parents[up] : 0) {
      if (up == server) {
        under[pid] = sample;
        break;
      }
    }
  }
  return under;
}

struct Run {
  std::vector<Viewer> viewers;
  double cpuSeconds = 0;
  long peakRssKb = 0;
};

Run RunViewers(const DemoHost& host, int count, bool slow) {
  Run run;
  for (int k = 0; k < count; ++k) run.viewers.push_back(StartViewer(host, false));
  if (slow) run.viewers.push_back(StartViewer(host, true));
  std::map<pid_t, double> lastCpu;
  double last = MonotonicNow();
  double lastSample = 0;
  while (!Stopped && MonotonicNow() - run.viewers.front().startSeconds < RunLimitSeconds) {
    std::vector<pollfd> watched;
    for (const Viewer& viewer : run.viewers) {
      if (!viewer.ended) watched.push_back({viewer.master, POLLIN, 0});
    }
    if (watched.empty()) break;
    poll(watched.data(), watched.size(), 5);
    const double now = MonotonicNow();
    for (Viewer& viewer : run.viewers) {
      if (!viewer.ended) Read(viewer, now - last);
    }
    last = now;
    if (now - lastSample > 0.2) {
      lastSample = now;
      long rss = 0;
      for (const auto& [pid, sample] : SampleUnder(host.Server())) {
        lastCpu[pid] = std::max(lastCpu[pid], sample.cpuSeconds);
        rss += sample.rssKb;
      }
      run.peakRssKb = std::max(run.peakRssKb, rss);
    }
  }
  for (const auto& [pid, cpu] : lastCpu) run.cpuSeconds += cpu;
  for (Viewer& viewer : run.viewers) {
    kill(viewer.ssh, SIGTERM);
    waitpid(viewer.ssh, nullptr, 0);
    close(viewer.master);
  }
  return run;
}

// When each scene began for the viewer, in seconds from the start of its ssh.
std::vector<std::pair<ShownScene, double>> SceneTimes(const Viewer& viewer) {
  std::vector<std::pair<ShownScene, double>> times;
  for (const SceneStart& start : SceneStarts(viewer.output)) {
    const auto arrival = std::lower_bound(viewer.arrivals.begin(), viewer.arrivals.end(),
                                          std::make_pair(start.offset, 0.0));
    if (arrival != viewer.arrivals.end()) {
      times.push_back({start.scene, arrival->second - viewer.startSeconds});
    }
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  bool slow = false;
  std::vector<int> counts;
  for (int k = 1; k < argc; ++k) {
    if (std::string(argv[k]) == "--slow") {
      slow = true;
    } else {
      counts.push_back(std::atoi(argv[k]));
    }
  }
  if (counts.empty()) counts = {1, 10, 50, 100};
  std::signal(SIGINT, Stop);
  std::signal(SIGTERM, Stop);
  // Enough connections logging in at once for every viewer (sshd drops some from 10 by default).
  const DemoHost host("MaxStartups 250:30:500\n");
  if (!host.Unavailable().empty()) {
    std::fprintf(stderr, "DemoHostBench: %s\n", host.Unavailable().c_str());
    return 1;
  }
  std::vector<std::pair<ShownScene, double>> lone;
  std::printf(
      "viewers | CPU s per viewer | peak MB per viewer | all scenes | guy after ssh "
      "started, median and worst | later scenes against the lone run, worst | slow "
      "viewer: scenes, guy, every scene against the lone run, worst\n");
  for (const int count : counts) {
    const Run run = RunViewers(host, count, slow);
    if (Stopped) break;
    if (lone.empty()) lone = SceneTimes(run.viewers.front());
    int complete = 0;
    std::vector<double> guys;
    double worstLater = 0;
    std::string slowText = "-";
    for (const Viewer& viewer : run.viewers) {
      const std::vector<std::pair<ShownScene, double>> times = SceneTimes(viewer);
      bool same = times.size() == lone.size() && !times.empty();
      // The later scenes are measured from the viewer's own guy, so that the time its login took
      // (which many viewers logging in at once stretch) stands apart.
      // The slow viewer's scenes are measured from the start of its ssh, as it cannot see a
      // whole picture sooner than its link carries one.
      double later = 0;
      for (size_t j = 0; same && j < times.size(); ++j) {
        same = times[j].first == lone[j].first;
        const double from = viewer.slow ? 0 : times[0].second - lone[0].second;
        later = std::max(later, std::fabs(times[j].second - lone[j].second - from));
      }
      const double guy = times.empty() ? -1 : times[0].second;
      if (viewer.slow) {
        char text[96];
        std::snprintf(text, sizeof text, "%zu of %zu, %.3f s, %.3f s", times.size(), lone.size(),
                      guy, same ? later : -1.0);
        slowText = text;
      } else {
        if (same) ++complete;
        guys.push_back(guy);
        worstLater = std::max(worstLater, same ? later : 0.0);
      }
    }
    std::sort(guys.begin(), guys.end());
    const double viewers = static_cast<double>(run.viewers.size());
    std::printf("%d%s | %.3f | %.1f | %d of %d | %.3f s, %.3f s | %.3f s | %s\n", count,
                slow ? "+1" : "", run.cpuSeconds / viewers,
                static_cast<double>(run.peakRssKb) / 1024.0 / viewers, complete, count,
                guys[guys.size() / 2], guys.back(), worstLater, slowText.c_str());
    std::fflush(stdout);
  }
  return 0;
}
