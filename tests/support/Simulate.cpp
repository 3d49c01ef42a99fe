// A trampoline from RunSimulated's plain routine to a std::function.
#include "tests/support/Simulate.h"

namespace {

// RunSimulated takes a plain function, so the routine is passed through this pointer, set only
// while a run lasts. Runs must therefore not nest or overlap. EventTimes then picks times from the
// finished record.
const std::function<void()>* current = nullptr;

void RunCurrent() { (*current)(); }

}  // namespace

SimulationRecord Simulate(const SimulationScript& script, const std::function<void()>& routine) {
  current = &routine;
  SimulationRecord record = RunSimulated(script, RunCurrent);
  current = nullptr;
  return record;
}

std::vector<double> EventTimes(const SimulationRecord& record, ConsoleEventKind kind) {
  std::vector<double> times;
  for (const TimedEvent& timed : record.events) {
    if (timed.event.kind == kind) {
      times.push_back(timed.atSeconds);
    }
  }
  return times;
}
