// The cost of the whole-run animation: for each frame-rate cap, one capture in a child process of
// its own, so that its CPU time and peak memory (getrusage's ru_maxrss, through wait4) are its
// alone, and the size of the GIF it wrote.
//
//   build/bench/AnimationBench
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture/CaptureRun.h"

namespace {

struct Measure {
  bool made = false;
  double cpuSeconds = 0;
  double wallSeconds = 0;
  double peakMegabytes = 0;
  int frames = 0;
  long long bytes = 0;
};

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Writes the whole run as `path` with the cap, in a child; the child hands back its frame count.
Measure MeasureCapture(const std::string& path, int fpsCap) {
  int frameCount[2];
  if (pipe(frameCount) != 0) {
    return {};
  }
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(frameCount[0]);
    CaptureOptions options;
    options.keys.push_back(SimulatedInput{1.0, "2"});
    options.animation = AnimationRequest{path, 0, std::nullopt, fpsCap, 1};
    const CaptureOutcome outcome = RunCapture(options);
    if (!outcome.error.empty()) {
      std::fprintf(stderr, "AnimationBench: %s\n", outcome.error.c_str());
      _exit(1);
    }
    const ssize_t written = write(frameCount[1], &outcome.animationFrames, sizeof(int));
    _exit(written == sizeof(int) ? 0 : 1);
  }
  close(frameCount[1]);
  Measure measure;
  const ssize_t read = ::read(frameCount[0], &measure.frames, sizeof(int));
  close(frameCount[0]);
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0 || read != sizeof(int)) {
    return measure;
  }
  measure.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  measure.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  measure.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
  struct stat file {};
  measure.bytes = stat(path.c_str(), &file) == 0 ? static_cast<long long>(file.st_size) : 0;
  measure.made = true;
  return measure;
}

}  // namespace

int main() {
  const std::string pictures = std::string(QUIET_RAIN_BUILD_DIR) + "/pictures";
  if (chdir(pictures.c_str()) != 0) {
    std::fprintf(stderr, "AnimationBench: no pictures in %s\n", pictures.c_str());
    return 1;
  }
  char folder[] = "/tmp/animation-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    return 1;
  }
  std::printf("%-8s %8s %8s %10s %7s %12s\n", "--fps", "CPU s", "wall s", "peak MB", "frames",
              "bytes");
  int failures = 0;
  for (const int fpsCap : {0, 35, 18, 10}) {
    const std::string path = std::string(folder) + "/run-" + std::to_string(fpsCap) + ".gif";
    const Measure measure = MeasureCapture(path, fpsCap);
    const std::string cap = fpsCap == 0 ? "none" : std::to_string(fpsCap);
    if (!measure.made) {
      std::printf("%-8s the capture failed\n", cap.c_str());
      ++failures;
      continue;
    }
    std::printf("%-8s %8.2f %8.2f %10.1f %7d %12lld\n", cap.c_str(), measure.cpuSeconds,
                measure.wallSeconds, measure.peakMegabytes, measure.frames, measure.bytes);
    unlink(path.c_str());
  }
  rmdir(folder);
  return failures == 0 ? 0 : 1;
}
