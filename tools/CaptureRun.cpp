// Running a capture. Screenshots are only drawn after the run, so that nothing that can fail
// happens inside the console's callbacks.
#include "tools/CaptureRun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "sequencer/Demo.h"
#include "tools/CaptureCast.h"
#include "tools/CaptureFont.h"
#include "tools/CaptureScreenshot.h"
#include "tools/VtermScreen.h"

namespace {

// The callbacks of the simulation are plain std::functions; these are what they write into.
struct CaptureRunState {
  // Null when no cast was asked for, and again once RunCapture has closed the file.
  std::FILE* cast = nullptr;
  ScreenMoments moments;
  // The terminal the output goes to, kept only when its screenshots are wanted, and what it
  // showed at each of their moments.
  std::unique_ptr<VtermScreen> terminal;
  // Entry i here, entry i of the pictures and request i of the terminal screenshots belong
  // together.
  std::vector<double> terminalMoments;
  std::vector<std::optional<TerminalPicture>> terminalPictures;
};

// One state for the whole file, so only one capture can run at a time; RunCapture resets it at the
// start.
CaptureRunState run;

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Loads the fonts that the screens need, draws them and writes the files.
std::string WriteScreenshots(const std::vector<ScreenshotRequest>& requests,
                             const ScreenMoments& moments) {
  // Slot 0 holds the 8-pixel font and slot 1 the other. Each is loaded when a screen first needs
  // it, so a run with only 25-row screens never opens the 8-pixel files.
  std::optional<PsfFont> fonts[2];
  for (size_t i = 0; i < requests.size(); ++i) {
    // Relies on FinishScreenMoments having filled every entry, and on the moments being in the
    // order of the requests.
    const TextScreen& screen = *moments.screens[i];
    const int16_t height = CellHeight(screen);
    std::optional<PsfFont>& font = fonts[height == 8 ? 0 : 1];
    if (!font) {
      PsfLoad load = LoadScreenFont(height);
      if (!load.font) {
        return load.error;
      }
      font = std::move(load.font);
    }
    const std::optional<Screenshot> shot = DrawScreen(screen, *font);
    if (!shot) {
      return "the font for the " + std::to_string(screen.rows) + "-row mode is not " +
             std::to_string(height) + " pixels high";
    }
    const std::string error = WritePng(requests[i].file, *shot);
    if (!error.empty()) {
      return error;
    }
  }
  return "";
}

// Takes the terminal's picture for every moment that has passed before `atSeconds`.
void TakeTerminalPicturesBefore(double atSeconds) {
  // The comparison is strict: output at 2.0 seconds still belongs to the picture for moment 2.0,
  // which is taken at the first later output. A picture once taken is not replaced.
  for (size_t i = 0; i < run.terminalMoments.size(); ++i) {
    if (!run.terminalPictures[i] && run.terminalMoments[i] < atSeconds) {
      run.terminalPictures[i] = TakeTerminalPicture(*run.terminal);
    }
  }
}

std::string WriteTerminalScreenshots(const std::vector<ScreenshotRequest>& requests) {
  // Without requests there is no terminal and no picture, and the fonts need not be installed.
  if (requests.empty()) {
    return "";
  }
  const PsfLoad load = LoadScreenFont(16);
  if (!load.font) {
    return load.error;
  }
  for (size_t i = 0; i < requests.size(); ++i) {
    const std::optional<Screenshot> shot = DrawTerminal(*run.terminalPictures[i], *load.font);
    if (!shot) {
      return "the terminal font is not 16 pixels high";
    }
    const std::string error = WritePng(requests[i].file, *shot);
    if (!error.empty()) {
      return error;
    }
  }
  return "";
}

}  // namespace

SimulationScript CaptureScript(const CaptureOptions& options) {
  SimulationScript script;
  script.input = options.keys;
  script.terminalSize = options.terminalSize;
  script.colorMode = options.colorMode;
  script.viewChoice = options.view;
  script.interactive = false;
  return script;
}

ScreenMoments StartScreenMoments(const std::vector<double>& moments) {
  ScreenMoments taken;
  taken.moments = moments;
  taken.screens.assign(moments.size(), std::nullopt);
  return taken;
}

// A moment gets the screen that was showing before this refresh. With screen A at 1.0 and B at
// 3.0, the moment 2.0 is settled at 3.0 and gets A, so `latest` must be replaced only after the
// loop.
ScreenMoments ObserveRefresh(ScreenMoments taken, double atSeconds, const TextScreen& screen) {
  for (size_t i = 0; i < taken.moments.size(); ++i) {
    if (!taken.screens[i] && taken.moments[i] < atSeconds) {
      taken.screens[i] = taken.latest;
    }
  }
  taken.latest = screen;
  return taken;
}

// Moments at or after the last refresh are still open when the run ends, and the last screen
// stands for them. If there was no refresh at all, that is the default screen.
ScreenMoments FinishScreenMoments(ScreenMoments taken) {
  for (std::optional<TextScreen>& screen : taken.screens) {
    if (!screen) {
      screen = taken.latest;
    }
  }
  return taken;
}

CaptureOutcome RunCapture(const CaptureOptions& options) {
  CaptureOutcome outcome;
  // Drops whatever an earlier capture left, so its moments and pictures cannot leak into this one.
  run = CaptureRunState{};
  if (options.castFile) {
    run.cast = std::fopen(options.castFile->c_str(), "wb");
    if (run.cast == nullptr) {
      outcome.error = SystemError("cannot write " + *options.castFile);
      return outcome;
    }
    // Written before the simulation starts, so the header precedes every event in the file.
    const std::string header = CastHeader(options.terminalSize);
    std::fwrite(header.data(), 1, header.size(), run.cast);
  }
  std::vector<double> moments;
  for (const ScreenshotRequest& request : options.screenshots) {
    moments.push_back(request.atSeconds);
  }
  run.moments = StartScreenMoments(moments);
  if (!options.terminalScreenshots.empty()) {
    run.terminal =
        std::make_unique<VtermScreen>(options.terminalSize.rows, options.terminalSize.columns);
    for (const ScreenshotRequest& request : options.terminalScreenshots) {
      run.terminalMoments.push_back(request.atSeconds);
    }
    run.terminalPictures.assign(run.terminalMoments.size(), std::nullopt);
  }

  SimulationScript script = CaptureScript(options);
  // Pictures are taken before the new bytes are fed, since feeding them would change what the
  // terminal showed at the moments already passed. Empty output can still settle a moment but adds
  // no event to the cast.
  script.onOutput = [](double atSeconds, std::string_view bytes) {
    if (run.terminal) {
      TakeTerminalPicturesBefore(atSeconds);
      run.terminal->Feed(bytes);
    }
    if (run.cast != nullptr && !bytes.empty()) {
      const std::string event = CastEvent(atSeconds, bytes);
      std::fwrite(event.data(), 1, event.size(), run.cast);
    }
  };
  script.onRefresh = [](double atSeconds, const TextScreen& screen) {
    // The state is moved through the call and back, which spares a copy of all stored screens at
    // each refresh.
    run.moments = ObserveRefresh(std::move(run.moments), atSeconds, screen);
  };
  // A failed run does not return here: the cast must still be closed, and the time reached is
  // still reported. Exceptions other than runtime_error pass through to the caller.
  try {
    const SimulationRecord record = RunSimulated(script, RunDemo);
    outcome.demoStatus = record.exitStatus;
    outcome.reportLines = record.reportLines;
  } catch (const std::runtime_error& failure) {
    outcome.error = std::string("the demo did not end: ") + failure.what();
  }
  outcome.virtualSeconds = SimulatedSeconds();
  run.moments = FinishScreenMoments(std::move(run.moments));
  if (run.terminal) {
    // Infinity lies after every finite moment, so those that no later output settled get the
    // terminal's final picture.
    TakeTerminalPicturesBefore(std::numeric_limits<double>::infinity());
  }

  if (run.cast != nullptr) {
    // The error flag has to be read before fclose, which ends the stream's life. fclose stands
    // first in the condition below so that it always runs, and its own result matters because the
    // last buffered bytes are written there. An error from the run itself is kept over one from
    // the file.
    const bool failed = std::ferror(run.cast) != 0;
    if ((std::fclose(run.cast) != 0 || failed) && outcome.error.empty()) {
      outcome.error = SystemError("cannot write " + *options.castFile);
    }
    run.cast = nullptr;
  }
  // Images are written only after a run and a cast without errors, and the first failure stops the
  // rest.
  if (outcome.error.empty()) {
    outcome.error = WriteScreenshots(options.screenshots, run.moments);
  }
  if (outcome.error.empty()) {
    outcome.error = WriteTerminalScreenshots(options.terminalScreenshots);
  }
  run.terminal.reset();
  return outcome;
}
