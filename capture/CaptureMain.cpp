// quiet-rain-capture: the demo in virtual time, recorded for asciinema, taken as screenshots and
// as an animated GIF. It finds the demo's pictures as the demo does, so the files it writes are
// named from where it was started, before it enters the pictures' folder.
// Status 0 when the capture was made (the demo's own status is printed), 1 when it could not be
// or the demo ended in an error, 2 for a wrong command line or a pictures folder it cannot enter.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/CaptureOptions.h"
#include "capture/CaptureRun.h"
#include "cli/Options.h"
#include "cli/PictureFolder.h"
#include "scenes/FrameScenes.h"
#include "scenes/RawImage.h"

namespace {

// The answer to --help or --version; a text that could not be written is an error, status 1.
int Answer(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) {
    return 0;
  }
  std::fprintf(stderr, "quiet-rain-capture: write error: %s\n", std::strerror(errno));
  return 1;
}

std::string Absolute(const std::string& file) { return std::filesystem::absolute(file).string(); }

// The files to write, named from the current directory, which the run is about to leave.
CaptureOptions WithAbsoluteFiles(CaptureOptions options) {
  if (options.castFile) options.castFile = Absolute(*options.castFile);
  for (ScreenshotRequest& request : options.screenshots) request.file = Absolute(request.file);
  for (ScreenshotRequest& request : options.terminalScreenshots) {
    request.file = Absolute(request.file);
  }
  if (options.animation) options.animation->file = Absolute(options.animation->file);
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const CaptureArguments parsed = ParseCaptureArguments(arguments);
  if (parsed.help || parsed.version) {
    return Answer(parsed.help ? CaptureUsage() : VersionText("quiet-rain-capture", true));
  }
  if (!parsed.options) {
    std::fprintf(stderr, "quiet-rain-capture: %s\n%s", parsed.error.c_str(),
                 CaptureUsage().c_str());
    return 2;
  }
  const CaptureOptions options = WithAbsoluteFiles(*parsed.options);
  const PictureFolderEntry folder =
      EnterPictureFolder(options.pictures, argv[0], PictureFileNames());
  if (!folder.error.empty()) {
    // The message names the demo; here it is the capture tool that was refused.
    std::string error = folder.error;
    if (error.starts_with("quiet-rain: "))
      error.insert(std::string("quiet-rain").size(), "-capture");
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  DescribePictureSearch(folder.search);
  const CaptureOutcome outcome = RunCapture(options);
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
  if (options.animation) {
    std::printf("animation: %d frames, %.2f s\n", outcome.animationFrames,
                outcome.animationSeconds);
  }
  return 0;
}
