// The refresh rhythm on a display that takes a refresh only once it has answered for the last one,
// as a paced terminal does, in virtual time: a refresh it held back goes the moment its answer
// comes, in a frame loop and in a clock wait alike, and every other refresh keeps the 70 a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/BackEnd.h"
#include "console/CellBuffer.h"
#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "pc/TimeOfDay.h"

namespace {

constexpr double StepSeconds = 1.0 / 70.0;

// Takes a refresh only `answerSeconds` after the last one it took; the first sleep after a refresh
// held back ends when that answer comes, as the terminal's sleep wakes once on its answer.
class AnsweringDisplay final : public BackEnd {
 public:
  explicit AnsweringDisplay(double answerSeconds) : answerSeconds_(answerSeconds) {}

  std::string BlockModeRefusal() override { return ""; }
  bool TakeRepaintRequest() override { return false; }
  bool Show(const TextScreen&, bool) override {
    woke_ = false;
    if (!shownSeconds.empty() && nowSeconds_ < answerAtSeconds_) {
      held_ = true;
      ++heldBack;
      return false;
    }
    shownSeconds.push_back(nowSeconds_);
    afterHeld.push_back(held_);
    held_ = false;
    answerAtSeconds_ = nowSeconds_ + answerSeconds_;
    return true;
  }
  bool TakeInput() override { return false; }
  std::string TakeKey() override { return ""; }
  KeyboardState Keyboard() override { return {}; }
  double MonotonicSeconds() override { return nowSeconds_; }
  double TimeOfDaySeconds() override { return 0; }
  int32_t ClockHundredths() override { return HundredthsAt(nowSeconds_); }
  bool SleepUntil(double untilSeconds, bool) override {
    if (held_ && !woke_ && answerAtSeconds_ < untilSeconds) {
      nowSeconds_ = std::max(nowSeconds_, answerAtSeconds_);
      woke_ = true;
      return true;
    }
    nowSeconds_ = std::max(nowSeconds_, untilSeconds);
    return false;
  }
  bool Interactive() override { return false; }
  void Close() override {}
  void ReportLine(std::string_view) override {}

  // When each refresh was taken, and whether one was held back just before it.
  std::vector<double> shownSeconds;
  std::vector<bool> afterHeld;
  int heldBack = 0;

 private:
  double answerSeconds_;
  double nowSeconds_ = 0;
  double answerAtSeconds_ = 0;
  bool held_ = false;
  bool woke_ = false;
};

struct RhythmCase {
  const char* name;
  double answerSeconds;
  bool framesBackToBack;  // else one frame a step of the clock, with a clock wait between
};

TEST(RefreshRhythm, AHeldRefreshGoesWhenTheAnswerComesAndTheRestKeepTheRhythm) {
  const RhythmCase cases[] = {
      {"frames back to back, answered within a step", 0.005, true},
      {"frames back to back, answered after a step and a half", 0.02, true},
      {"a frame each clock step, answered after a step and a half of the clock", 0.08, false},
  };
  for (const RhythmCase& c : cases) {
    AnsweringDisplay display(c.answerSeconds);
    int heldInFrames = 0;  // the end's last refresh may come sooner than any answer
    OpenConsole(display);
    try {
      SetTextMode(ScreenColumns, BlockRows);
      for (int16_t frame = 1; frame <= 40; ++frame) {
        CellBuffer[static_cast<size_t>(frame)] = frame;
        PresentBuffer();
        if (!c.framesBackToBack) {
          AwaitClockStep();
        }
      }
      heldInFrames = display.heldBack;
      EndProgram();
    } catch (const ProgramEnd& end) {
      CloseConsole(end.status);
    }
    ASSERT_GT(display.shownSeconds.size(), 10u) << c.name;
    EXPECT_EQ(heldInFrames > 0, c.answerSeconds > StepSeconds) << c.name;
    for (size_t k = 1; k < display.shownSeconds.size(); ++k) {
      const double gapSeconds = display.shownSeconds[k] - display.shownSeconds[k - 1];
      if (display.afterHeld[k]) {
        EXPECT_NEAR(gapSeconds, c.answerSeconds, 1e-9) << c.name << ", refresh " << k;
      } else {
        EXPECT_GE(gapSeconds, StepSeconds - 1e-9) << c.name << ", refresh " << k;
      }
    }
  }
}

}  // namespace
