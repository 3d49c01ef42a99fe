// Running a capture. Screenshots are only drawn after the run, so that nothing that can fail
// happens inside the console's callbacks.
#include "capture/CaptureRun.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "pc/EscapedText.h"

#include "capture/CaptureAnimation.h"
#include "capture/CaptureCast.h"
#include "capture/CaptureScreenshot.h"
#include "sequencer/Demo.h"
#include "tools/CaptureFont.h"
#include "tools/VtermScreen.h"
#if QUIET_RAIN_HAVE_GIF
#include "capture/CaptureGif.h"
#endif

namespace {

// The callbacks of the simulation are plain std::functions; these are what they write into.
struct CaptureRunState {
  std::FILE* cast = nullptr;
  ScreenMoments moments;
  // The terminal the output goes to, kept only when its screenshots are wanted, and what it
  // showed at each of their moments.
  std::unique_ptr<VtermScreen> terminal;
  std::vector<double> terminalMoments;
  std::vector<std::optional<TerminalPicture>> terminalPictures;
  // Every screen of the run, kept only when an animation is wanted.
  bool keepChanges = false;
  ScreenChanges changes;
#if QUIET_RAIN_HAVE_GIF
  std::unique_ptr<GifAnimation> animation;
#endif
};

CaptureRunState run;

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The fonts of the two modes, each loaded when a screen first needs it.
struct ScreenFonts {
  std::optional<PsfFont> eightPixels;
  std::optional<PsfFont> sixteenPixels;
};

// Draws the screen in its mode's font into `shot`; the error text, or empty.
std::string DrawInItsFont(const TextScreen& screen, ScreenFonts& fonts, Screenshot& shot) {
  const int16_t height = CellHeight(screen);
  std::optional<PsfFont>& font = height == 8 ? fonts.eightPixels : fonts.sixteenPixels;
  if (!font) {
    PsfLoad load = LoadScreenFont(height);
    if (!load.font) {
      return load.error;
    }
    font = std::move(load.font);
  }
  std::optional<Screenshot> drawn = DrawScreen(screen, *font);
  if (!drawn) {
    return "the font for the " + std::to_string(screen.rows) + "-row mode is not " +
           std::to_string(height) + " pixels high";
  }
  shot = std::move(*drawn);
  return "";
}

std::string WriteScreenshots(const std::vector<ScreenshotRequest>& requests,
                             const ScreenMoments& moments) {
  ScreenFonts fonts;
  for (size_t i = 0; i < requests.size(); ++i) {
    Screenshot shot;
    std::string error = DrawInItsFont(*moments.screens[i], fonts, shot);
    if (error.empty()) {
      error = WritePng(requests[i].file, shot);
    }
    if (!error.empty()) {
      return error;
    }
  }
  return "";
}

#if QUIET_RAIN_HAVE_GIF
// Draws the frames of the span asked for into the animation and finishes it.
std::string WriteAnimation(const AnimationRequest& request, double runSeconds,
                           CaptureOutcome& outcome) {
  const double toSeconds = std::min(request.toSeconds.value_or(runSeconds), runSeconds);
  const AnimationSpan span = SpanOfChanges(run.changes.atSeconds, request.fromSeconds, toSeconds);
  if (span.endCentiseconds <= 0) {
    char ended[32];
    std::snprintf(ended, sizeof ended, "%.2f", runSeconds);
    return "nothing to animate: the run ended at " + std::string(ended) + " s, before --from";
  }
  ScreenFonts fonts;
  Screenshot shot;
  for (const AnimationFrame& frame :
       ChooseAnimationFrames(span.startCentiseconds, span.endCentiseconds, request.fpsCap)) {
    std::string error =
        DrawInItsFont(run.changes.screens[span.firstChange + frame.change], fonts, shot);
    if (error.empty()) {
      error = run.animation->Add(shot, frame.delayCentiseconds);
    }
    if (!error.empty()) {
      return error;
    }
  }
  const std::string error = run.animation->Finish();
  outcome.animationFrames = run.animation->FramesWritten();
  outcome.animationSeconds = static_cast<double>(span.endCentiseconds) / 100;
  return error;
}
#endif

// Creates the animation's file before the run, so that a path that cannot be written fails at
// once; the error text, or empty.
std::string OpenAnimation(const std::optional<AnimationRequest>& request) {
  if (!request) {
    return "";
  }
#if QUIET_RAIN_HAVE_GIF
  run.keepChanges = true;
  run.changes = StartScreenChanges();
  run.animation = std::make_unique<GifAnimation>(request->file, request->scale);
  return run.animation->Open();
#else
  return "cannot write " + request->file + ": this quiet-rain-capture was built without giflib";
#endif
}

// Writes the animation, when one was asked for; the error text, or empty.
std::string FinishAnimation(const std::optional<AnimationRequest>& request,
                            CaptureOutcome& outcome) {
#if QUIET_RAIN_HAVE_GIF
  if (request) {
    return WriteAnimation(*request, outcome.virtualSeconds, outcome);
  }
#else
  static_cast<void>(request);
  static_cast<void>(outcome);
#endif
  return "";
}

// Takes the terminal's picture for every moment that has passed before `atSeconds`.
void TakeTerminalPicturesBefore(double atSeconds) {
  for (size_t i = 0; i < run.terminalMoments.size(); ++i) {
    if (!run.terminalPictures[i] && run.terminalMoments[i] < atSeconds) {
      run.terminalPictures[i] = TakeTerminalPicture(*run.terminal);
    }
  }
}

std::string WriteTerminalScreenshots(const std::vector<ScreenshotRequest>& requests) {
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

ScreenMoments ObserveRefresh(ScreenMoments taken, double atSeconds, const TextScreen& screen) {
  for (size_t i = 0; i < taken.moments.size(); ++i) {
    if (!taken.screens[i] && taken.moments[i] < atSeconds) {
      taken.screens[i] = taken.latest;
    }
  }
  taken.latest = screen;
  return taken;
}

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
  run = CaptureRunState{};
  outcome.error = OpenAnimation(options.animation);
  if (!outcome.error.empty()) {
    return outcome;
  }
  if (options.castFile) {
    run.cast = std::fopen(options.castFile->c_str(), "wb");
    if (run.cast == nullptr) {
      outcome.error = SystemError("cannot write " + EscapedText(*options.castFile));
      run = CaptureRunState{};
      return outcome;
    }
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
    run.moments = ObserveRefresh(std::move(run.moments), atSeconds, screen);
    if (run.keepChanges) {
      run.changes = ObserveChange(std::move(run.changes), atSeconds, screen);
    }
  };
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
    TakeTerminalPicturesBefore(std::numeric_limits<double>::infinity());
  }

  // A run that the demo ended in an error shows the error, not the demo: it is a failed capture,
  // and no file of it is left (the animation not finished is removed with the run's state).
  if (outcome.error.empty() && outcome.demoStatus.value_or(0) != 0) {
    outcome.error = "the demo ended in an error (status " + std::to_string(*outcome.demoStatus) +
                    "), so nothing was written";
  }
  if (run.cast != nullptr) {
    const bool failed = std::ferror(run.cast) != 0;
    if ((std::fclose(run.cast) != 0 || failed) && outcome.error.empty()) {
      outcome.error = SystemError("cannot write " + EscapedText(*options.castFile));
    }
    run.cast = nullptr;
    if (!outcome.error.empty()) {
      std::remove(options.castFile->c_str());
    }
  }
  if (outcome.error.empty()) {
    outcome.error = WriteScreenshots(options.screenshots, run.moments);
  }
  if (outcome.error.empty()) {
    outcome.error = WriteTerminalScreenshots(options.terminalScreenshots);
  }
  if (outcome.error.empty()) {
    outcome.error = FinishAnimation(options.animation, outcome);
  }
  run.terminal.reset();
  run = CaptureRunState{};
  return outcome;
}
