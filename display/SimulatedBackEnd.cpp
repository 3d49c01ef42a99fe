// The simulated back end: virtual time that advances by a fixed cost per console call and jumps
// ahead in sleeps, scripted input, clock readings and random values, and a record of the run.
#include "display/SimulatedBackEnd.h"

#include <stdexcept>

#include "display/Console.h"
#include "display/ProgramEnd.h"

namespace {

// Plays a scripted run of the console in virtual time, without real waiting, and records what
// happens. The functions share one module-level simulation, which OpenSimulatedConsole resets
// before it hands their pointers to the console. Within a run the clock moves only in AdvanceTo;
// sleeps and call charges both go through it, so that is where due resizes and the time limit take
// effect. Input, clock readings, random values and resizes each have an index into the script that
// only moves forward.
struct Simulation {
  SimulationScript script;
  SimulationRecord record;
  double nowSeconds = 0;
  size_t nextInput = 0;
  size_t nextClock = 0;
  size_t nextRandom = 0;
  size_t nextResize = 0;
  TerminalSize size{};
  bool repaintRequested = false;
};

Simulation simulation;

// A time already past leaves the clock where it is, so virtual time never runs backwards.
void AdvanceTo(double seconds) {
  if (seconds > simulation.nowSeconds) {
    simulation.nowSeconds = seconds;
  }
  if (simulation.nowSeconds > simulation.script.limitSeconds) {
    // Not a ProgramEnd, so RunSimulated does not catch it and a run that never finishes surfaces
    // at its caller.
    throw std::runtime_error("the simulated run passed its time limit");
  }
  const auto& resizes = simulation.script.resizes;
  // One jump may pass several resizes: the last one due sets the size. The loop stops at the first
  // that is not due, so the script must list them in time order.
  while (simulation.nextResize < resizes.size() && resizes[simulation.nextResize].first <= simulation.nowSeconds) {
    simulation.size = resizes[simulation.nextResize].second;
    simulation.repaintRequested = true;
    ++simulation.nextResize;
  }
}

double MonotonicSeconds() { return simulation.nowSeconds; }

double TimeOfDaySeconds() { return simulation.script.startTimeOfDaySeconds; }

// Jumps to the earliest of the deadline, the next input if it may wake the sleep, and the next
// resize. From 1.0 until 1.5 with input at 1.2, the clock stops at 1.2. Input already due but not
// yet read ends the sleep without moving the clock.
void SleepUntil(double untilSeconds, bool wakeOnInput) {
  double targetSeconds = untilSeconds;
  const auto& input = simulation.script.input;
  if (wakeOnInput && simulation.nextInput < input.size()) {
    targetSeconds = std::min(targetSeconds, input[simulation.nextInput].atSeconds);
  }
  // A resize is a signal: it ends any sleep.
  const auto& resizes = simulation.script.resizes;
  if (simulation.nextResize < resizes.size()) {
    targetSeconds = std::min(targetSeconds, resizes[simulation.nextResize].first);
  }
  AdvanceTo(targetSeconds);
}

// Joins every chunk due by now: at 1.0, chunks scripted for 0.5 and 0.8 come back as one string,
// and one for 1.2 stays for a later call.
std::string ReadInput() {
  std::string bytes;
  const auto& input = simulation.script.input;
  while (simulation.nextInput < input.size() && input[simulation.nextInput].atSeconds <= simulation.nowSeconds) {
    bytes += input[simulation.nextInput].bytes;
    ++simulation.nextInput;
  }
  return bytes;
}

void WriteOutput(std::string_view bytes) {
  if (simulation.script.onOutput) {
    simulation.script.onOutput(simulation.nowSeconds, bytes);
  }
}

TerminalSize CurrentTerminalSize() { return simulation.size; }

bool TakeRepaintRequest() {
  const bool requested = simulation.repaintRequested;
  // Cleared on reading, so several resizes between two calls ask for a single repaint.
  simulation.repaintRequested = false;
  return requested;
}

bool Interactive() { return simulation.script.interactive; }

void Close() {}

void ReportLine(std::string_view line) { simulation.record.reportLines.emplace_back(line); }

void ChargeOperation() { AdvanceTo(simulation.nowSeconds + simulation.script.operationCostSeconds); }

std::optional<int32_t> ScriptedHundredths() {
  // Counts every reading asked for, including those after the scripted values have run out.
  ++simulation.record.clockReads;
  if (simulation.nextClock < simulation.script.clockHundredths.size()) {
    return simulation.script.clockHundredths[simulation.nextClock++];
  }
  return std::nullopt;
}

std::optional<float> ScriptedRandomUnit() {
  if (simulation.nextRandom < simulation.script.randomUnits.size()) {
    return simulation.script.randomUnits[simulation.nextRandom++];
  }
  return std::nullopt;
}

void Observe(const ConsoleEvent& event) {
  simulation.record.events.push_back(TimedEvent{simulation.nowSeconds, event});
  switch (event.kind) {
    case ConsoleEventKind::Present:
      ++simulation.record.presentations;
      if (simulation.script.onPresent) {
        simulation.script.onPresent(CurrentScreen());
      }
      break;
    case ConsoleEventKind::Refresh:
      if (simulation.script.onRefresh) {
        simulation.script.onRefresh(simulation.nowSeconds, CurrentScreen());
      }
      break;
    case ConsoleEventKind::Exit:
      simulation.record.exitStatus = event.status;
      break;
    case ConsoleEventKind::KeyTaken:
    case ConsoleEventKind::ModeSwitch:
      break;
  }
}

}  // namespace

void OpenSimulatedConsole(const SimulationScript& script) {
  simulation = Simulation{};
  // The script and size must be in place before OpenConsole, since the functions handed over read
  // them.
  simulation.script = script;
  simulation.size = script.terminalSize;
  BackEnd backEnd;
  backEnd.colorMode = script.colorMode;
  backEnd.monotonicSeconds = MonotonicSeconds;
  backEnd.timeOfDaySeconds = TimeOfDaySeconds;
  backEnd.sleepUntil = SleepUntil;
  backEnd.readInput = ReadInput;
  backEnd.writeOutput = WriteOutput;
  backEnd.terminalSize = CurrentTerminalSize;
  backEnd.takeRepaintRequest = TakeRepaintRequest;
  backEnd.interactive = Interactive;
  backEnd.close = Close;
  backEnd.reportLine = ReportLine;
  backEnd.chargeOperation = ChargeOperation;
  backEnd.scriptedHundredths = ScriptedHundredths;
  backEnd.scriptedRandomUnit = ScriptedRandomUnit;
  backEnd.observe = Observe;
  OpenConsole(backEnd);
}

double SimulatedSeconds() { return simulation.nowSeconds; }

// Refers to the live record, which the next OpenSimulatedConsole empties; RunSimulated returns a
// copy instead.
const SimulationRecord& SimulationResult() { return simulation.record; }

SimulationRecord RunSimulated(const SimulationScript& script, void (*routine)()) {
  try {
    // Opening may end the program already: a terminal too small stops at once.
    OpenSimulatedConsole(script);
    routine();
    CloseConsole(0);
    // Closing recorded status 0 through the Exit event. Clearing it leaves the status empty when
    // the routine returned by itself, which tells that apart from a ProgramEnd with status 0.
    simulation.record.exitStatus.reset();
  } catch (const ProgramEnd& end) {
    CloseConsole(end.status);
  }
  return simulation.record;
}
