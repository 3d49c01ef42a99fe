// The simulated back end: virtual time that advances by a fixed cost per console call and jumps
// ahead in sleeps, scripted input, clock readings and random values, and a record of the run. It
// renders every refresh with the terminal renderer, as the real terminal back end does.
#include "simulation/SimulatedBackEnd.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "pc/TimeOfDay.h"
#include "terminal/KeyQueue.h"
#include "terminal/TerminalRenderer.h"

namespace {

class Simulation final : public BackEnd, public ConsoleProbe {
 public:
  explicit Simulation(const SimulationScript& script)
      : script_(script),
        size_(script.terminalSize),
        renderer_(script.colorMode, script.terminalSize, script.viewChoice) {
    renderer_.SetImages(script.images, script.pixelGlyphs);
  }

  // The seam.
  std::string BlockModeRefusal() override {
    return TerminalFitsBlockMode(size_) ? std::string() : TooSmallReport(size_);
  }
  bool TakeRepaintRequest() override { return std::exchange(repaintRequested_, false); }
  bool Show(const TextScreen& screen, bool repaint) override;
  bool TakeInput() override;
  std::string TakeKey() override { return keys_.Take(nowSeconds_); }
  KeyboardState Keyboard() override { return keys_.Pending(nowSeconds_); }
  double MonotonicSeconds() override { return nowSeconds_; }
  double TimeOfDaySeconds() override { return script_.startTimeOfDaySeconds; }
  int32_t ClockHundredths() override;
  bool SleepUntil(double untilSeconds, bool wakeOnInput) override;
  bool Interactive() override { return script_.interactive && TerminalFitsBlockMode(size_); }
  void Close() override { Write(renderer_.Close()); }
  void ReportLine(std::string_view line) override { record_.reportLines.emplace_back(line); }

  // The probe.
  void OnCall() override { AdvanceTo(nowSeconds_ + script_.operationCostSeconds); }
  void OnEvent(const ConsoleEvent& event) override;
  std::optional<float> ScriptedRandomUnit() override;

  double NowSeconds() const { return nowSeconds_; }
  SimulationRecord& Record() { return record_; }

 private:
  void AdvanceTo(double seconds);
  void Write(std::string_view bytes);

  SimulationScript script_;
  SimulationRecord record_;
  double nowSeconds_ = 0;
  size_t nextInput_ = 0;
  size_t nextClock_ = 0;
  size_t nextRandom_ = 0;
  size_t nextResize_ = 0;
  TerminalSize size_;
  bool repaintRequested_ = false;
  TerminalRenderer renderer_;
  KeyQueue keys_;
};

// The simulation of the run in progress, or of the last one.
std::unique_ptr<Simulation> simulation;

void Simulation::AdvanceTo(double seconds) {
  if (seconds > nowSeconds_) {
    nowSeconds_ = seconds;
  }
  if (nowSeconds_ > script_.limitSeconds) {
    throw std::runtime_error("the simulated run passed its time limit");
  }
  const auto& resizes = script_.resizes;
  while (nextResize_ < resizes.size() && resizes[nextResize_].first <= nowSeconds_) {
    size_ = resizes[nextResize_].second;
    repaintRequested_ = true;
    ++nextResize_;
  }
}

void Simulation::Write(std::string_view bytes) {
  if (!bytes.empty() && script_.onOutput) {
    script_.onOutput(nowSeconds_, bytes);
  }
}

// The simulated terminal takes every refresh at once, within the script's budget.
bool Simulation::Show(const TextScreen& screen, bool repaint) {
  if (repaint) {
    renderer_.Repaint(size_);
  }
  renderer_.SetBlinkVisible(BlinkVisibleAt(nowSeconds_));
  const std::string_view bytes = renderer_.Refresh(screen, script_.refreshBudgetBytes);
  Write(bytes);
  ConsoleEvent event;
  event.kind = ConsoleEventKind::Refresh;
  event.bytes = bytes.size();
  record_.events.push_back(TimedEvent{nowSeconds_, event});
  if (!renderer_.ShowsAll()) {
    return false;
  }
  if (script_.onRefresh) {
    script_.onRefresh(nowSeconds_, screen);
  }
  return true;
}

bool Simulation::TakeInput() {
  std::string bytes;
  const auto& input = script_.input;
  while (nextInput_ < input.size() && input[nextInput_].atSeconds <= nowSeconds_) {
    bytes += input[nextInput_].bytes;
    ++nextInput_;
  }
  keys_.Add(bytes, nowSeconds_);
  return !bytes.empty();
}

// The simulated terminal answers no requests: a refresh cut to the budget is offered again at the
// next refresh, so no sleep ends for one.
bool Simulation::SleepUntil(double untilSeconds, bool wakeOnInput) {
  double targetSeconds = untilSeconds;
  const auto& input = script_.input;
  if (wakeOnInput && nextInput_ < input.size()) {
    targetSeconds = std::min(targetSeconds, input[nextInput_].atSeconds);
  }
  // A resize is a signal: it ends any sleep.
  const auto& resizes = script_.resizes;
  if (nextResize_ < resizes.size()) {
    targetSeconds = std::min(targetSeconds, resizes[nextResize_].first);
  }
  AdvanceTo(targetSeconds);
  return false;
}

void Simulation::OnEvent(const ConsoleEvent& event) {
  record_.events.push_back(TimedEvent{nowSeconds_, event});
  switch (event.kind) {
    case ConsoleEventKind::Present:
      ++record_.presentations;
      if (script_.onPresent) {
        script_.onPresent(CurrentScreen());
      }
      break;
    case ConsoleEventKind::Exit: record_.exitStatus = event.status; break;
    case ConsoleEventKind::KeyTaken:
    case ConsoleEventKind::ModeSwitch:
    case ConsoleEventKind::Refresh: break;
  }
}

// A scripted reading while there are any, then the clock that the virtual time gives.
int32_t Simulation::ClockHundredths() {
  ++record_.clockReads;
  if (nextClock_ < script_.clockHundredths.size()) {
    return script_.clockHundredths[nextClock_++];
  }
  return HundredthsAt(script_.startTimeOfDaySeconds + nowSeconds_);
}

std::optional<float> Simulation::ScriptedRandomUnit() {
  if (nextRandom_ < script_.randomUnits.size()) {
    return script_.randomUnits[nextRandom_++];
  }
  return std::nullopt;
}

}  // namespace

void OpenSimulatedConsole(const SimulationScript& script) {
  simulation = std::make_unique<Simulation>(script);
  OpenConsole(*simulation, simulation.get());
}

double SimulatedSeconds() { return simulation->NowSeconds(); }

const SimulationRecord& SimulationResult() { return simulation->Record(); }

SimulationRecord RunSimulated(const SimulationScript& script, void (*routine)()) {
  try {
    // Opening may end the program already: a terminal too small stops at once.
    OpenSimulatedConsole(script);
    routine();
    CloseConsole(0);
    simulation->Record().exitStatus.reset();
  } catch (const ProgramEnd& end) {
    CloseConsole(end.status);
  }
  return simulation->Record();
}
