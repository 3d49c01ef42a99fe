// The time of one pass of the credits rain over its 200 drops, which has to stay far below one
// clock step (about 55 ms) for the drops to rise a row per step. The scene runs on the simulated
// console with a scripted clock that lets it run a chosen number of whole passes at machine speed;
// the difference between a long and a short run, divided by the passes between them, is the time
// of a pass without the set-up. The console's own work (the emulated screen and the renderer at
// its refreshes) is included; the terminal's writes are not.
//
//   build/bench/CreditsRainBench
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scenes/CreditsRain.h"
#include "simulation/SimulatedBackEnd.h"

namespace {

constexpr int32_t NoonHundredths = 12 * 3600 * 100;
constexpr double ClockStepMs = 1000.0 * 65536.0 / 1193182.0;

// The seed and start readings, two readings for the pause before each pass, one after each step;
// the last reading is past the ten seconds, so the scene ends after `passes` whole passes.
std::vector<int32_t> ClockForPasses(int passes) {
  std::vector<int32_t> readings = {NoonHundredths, NoonHundredths};
  int32_t now = NoonHundredths;
  for (int pass = 0; pass < passes; ++pass) {
    readings.push_back(now);
    now += 5;
    readings.push_back(now);
    for (int drop = 1; drop <= LastDrop; ++drop) {
      const bool last = pass == passes - 1 && drop == LastDrop;
      readings.push_back(last ? NoonHundredths + 1001 : now);
    }
  }
  return readings;
}

double RunSeconds(int passes) {
  SimulationScript script;
  script.clockHundredths = ClockForPasses(passes);
  const auto start = std::chrono::steady_clock::now();
  const SimulationRecord record = RunSimulated(script, CreditsRainScene);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Every scripted reading taken, and no more: the scene ran exactly the passes it was given.
  if (record.clockReads != static_cast<int64_t>(script.clockHundredths.size())) {
    std::fprintf(stderr, "the scene took %lld clock readings, not %zu: the figures do not hold\n",
                 static_cast<long long>(record.clockReads), script.clockHundredths.size());
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main() {
  constexpr int ShortPasses = 10;
  constexpr int LongPasses = 190;  // a little more than a whole scene's worth of clock steps
  constexpr int Repeats = 7;
  std::vector<double> passMs;
  for (int repeat = 0; repeat < Repeats; ++repeat) {
    const double shortSeconds = RunSeconds(ShortPasses);
    const double longSeconds = RunSeconds(LongPasses);
    passMs.push_back(1000.0 * (longSeconds - shortSeconds) / (LongPasses - ShortPasses));
  }
  std::sort(passMs.begin(), passMs.end());
  std::printf(
      "credits rain, one pass over %d drops: best %.3f ms, median %.3f ms, worst %.3f ms (%d "
      "runs)\n",
      static_cast<int>(LastDrop), passMs.front(), passMs[passMs.size() / 2], passMs.back(),
      Repeats);
  std::printf("one clock step is %.1f ms: the median pass takes %.2f%% of it\n", ClockStepMs,
              100.0 * passMs[passMs.size() / 2] / ClockStepMs);
  return 0;
}
