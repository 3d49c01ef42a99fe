// quiet-rain-capture: the demo in virtual time, recorded for asciinema, taken as screenshots and
// as an animated GIF.
// Status 0 when the capture was made (the demo's own status is printed), 1 when it could not be,
// 2 for a wrong command line.
#include <cstdio>
#include <string>
#include <vector>

#include "capture/CaptureOptions.h"
#include "capture/CaptureRun.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const CaptureArguments parsed = ParseCaptureArguments(arguments);
  if (parsed.help) {
    std::fputs(CaptureUsage().c_str(), stdout);
    return 0;
  }
  if (!parsed.options) {
    std::fprintf(stderr, "quiet-rain-capture: %s\n%s", parsed.error.c_str(),
                 CaptureUsage().c_str());
    return 2;
  }
  const CaptureOutcome outcome = RunCapture(*parsed.options);
  for (const std::string& line : outcome.reportLines) {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (!outcome.error.empty()) {
    std::fprintf(stderr, "quiet-rain-capture: %s\n", outcome.error.c_str());
    return 1;
  }
  if (outcome.demoStatus) {
    std::printf("demo ended with status %d after %.1f s of virtual time\n", *outcome.demoStatus,
                outcome.virtualSeconds);
  } else {
    std::printf("demo returned without ending the program after %.1f s of virtual time\n",
                outcome.virtualSeconds);
  }
  if (parsed.options->animation) {
    std::printf("animation: %d frames, %.2f s\n", outcome.animationFrames,
                outcome.animationSeconds);
  }
  return 0;
}
