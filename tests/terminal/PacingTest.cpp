// Pacing as a table of moments: what may be written after a refresh, an answer on time, late or
// never; and the key queue taking the answers out from among the keys, whole or cut.
#include "terminal/Pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/KeyQueue.h"

namespace {

struct Step {
  enum Kind { Write, Input, Repaint } kind;
  double atSeconds;
  int replies;  // with Input
  bool mayWrite;
  bool on;
};

struct PacingCase {
  const char* name;
  std::vector<Step> steps;
};

TEST(Pacing, EachRefreshWaitsForTheAnswerToTheLastUntilATerminalNeverAnswers) {
  const PacingCase cases[] = {
      {"the first refresh goes at once", {{Step::Input, 0.0, 0, true, true}}},
      {"an answer on time frees the next",
       {{Step::Write, 1.0, 0, false, true},
        {Step::Input, 1.1, 0, false, true},
        {Step::Input, 1.2, 1, true, true},
        {Step::Write, 1.3, 0, false, true}}},
      {"a slow terminal just inside the limit stays paced",
       {{Step::Write, 1.0, 0, false, true},
        {Step::Input, 1.5, 0, false, true},
        {Step::Input, 1.5, 1, true, true}}},
      {"no answer past the limit switches pacing off for good",
       {{Step::Write, 1.0, 0, false, true},
        {Step::Input, 1.51, 0, true, false},
        {Step::Write, 1.6, 0, true, false},
        {Step::Input, 3.0, 0, true, false}}},
      {"an answer that comes after giving up changes nothing",
       {{Step::Write, 1.0, 0, false, true},
        {Step::Input, 2.0, 0, true, false},
        {Step::Input, 2.1, 1, true, false},
        {Step::Write, 2.2, 0, true, false}}},
      {"an answer that none awaits frees nothing it should not",
       {{Step::Input, 0.5, 1, true, true}, {Step::Write, 1.0, 0, false, true}}},
      {"a repaint after a stop waits no longer for an answer that may be lost",
       {{Step::Write, 1.0, 0, false, true},
        {Step::Repaint, 1.1, 0, true, true},
        {Step::Write, 1.2, 0, false, true}}},
      {"a terminal that has answered may take longer, over a slow link",
       {{Step::Write, 1.0, 0, false, true},
        {Step::Input, 1.2, 1, true, true},
        {Step::Write, 2.0, 0, false, true},
        {Step::Input, 4.0, 0, false, true},
        {Step::Input, 6.9, 1, true, true},
        {Step::Write, 7.0, 0, false, true},
        {Step::Input, 12.01, 0, true, false}}},
  };
  for (const PacingCase& c : cases) {
    PacingState state;
    int index = 0;
    for (const Step& step : c.steps) {
      state = step.kind == Step::Write   ? AfterWrite(state, step.atSeconds, 1000)
              : step.kind == Step::Input ? AfterInput(state, step.replies, step.atSeconds)
                                         : AfterRepaintRequest(state);
      EXPECT_EQ(MayWrite(state), step.mayWrite) << c.name << ", step " << index;
      EXPECT_EQ(state.on, step.on) << c.name << ", step " << index;
      ++index;
    }
  }
}

// The budget of the next refresh: the bytes the terminal took in the time its last answer took,
// scaled to RefreshTargetSeconds (0.4 s), never below 512 bytes; a refresh far below the budget,
// or a first one below 512 bytes, tells nothing of the link. Each step is a write of `bytes` or an
// answer, and the budget after it.
TEST(Pacing, TheBudgetFollowsThePaceOfTheAnswers) {
  struct BudgetStep {
    bool write;
    double atSeconds;
    size_t bytes;  // with a write
    size_t budget;
  };
  struct BudgetCase {
    const char* name;
    bool answersInTime;
    std::vector<BudgetStep> steps;
  };
  const size_t Unlimited = UnlimitedBytes;
  const BudgetCase cases[] = {
      {"unlimited until the first answer, then 960 bytes in 0.1 s give 3840",
       true,
       {{true, 1.0, 960, Unlimited}, {false, 1.1, 0, 3840}}},
      {"a slow first answer gives the least budget",
       true,
       {{true, 0.0, 100, Unlimited}, {false, 0.1, 0, 512}}},
      {"a small refresh cannot lower the budget, one near it can",
       true,
       {{true, 1.0, 960, Unlimited},
        {false, 1.1, 0, 3840},
        {true, 2.0, 300, 3840},
        {false, 2.3, 0, 3840},
        {true, 3.0, 3000, 3840},
        {false, 4.0, 0, 1200}}},
      // Half the budget is near enough: 1920 bytes in a second set it to 768.
      {"a refresh of half the budget lowers it",
       true,
       {{true, 1.0, 960, Unlimited},
        {false, 1.1, 0, 3840},
        {true, 2.0, 1920, 3840},
        {false, 3.0, 0, 768}}},
      // 48 bytes back in a millisecond would give 19200: the round trip, or a burst that a slow
      // link let through at once.
      {"a first refresh too small to tell gives the least budget however fast its answer",
       true,
       {{true, 0.0, 48, Unlimited}, {false, 0.001, 0, 512}}},
      {"a small refresh that comes back fast leaves the budget, a piece near it raises it",
       true,
       {{true, 0.0, 100, Unlimited},
        {false, 0.1, 0, 512},
        {true, 1.0, 200, 512},
        {false, 1.01, 0, 512},
        {true, 2.0, 500, 512},
        {false, 2.01, 0, 20000}}},
      {"an answer quicker than the clock leaves no limit",
       true,
       {{true, 1.0, 1000, Unlimited}, {false, 1.0, 0, Unlimited}}},
      {"a terminal that never answers is never held to a budget",
       false,
       {{true, 1.0, 500, Unlimited}, {false, 2.0, 0, Unlimited}}},
  };
  for (const BudgetCase& c : cases) {
    PacingState state;
    int index = 0;
    for (const BudgetStep& step : c.steps) {
      state = step.write ? AfterWrite(state, step.atSeconds, step.bytes)
                         : AfterInput(state, c.answersInTime ? 1 : 0, step.atSeconds);
      EXPECT_EQ(RefreshBudget(state), step.budget) << c.name << ", step " << index;
      ++index;
    }
  }
}

// Answers among typed keys are taken out and counted; the keys come in their order, and an answer
// cut between two reads is taken once it is whole. Take passes over an answer without a key, and
// the count still has it.
TEST(Pacing, AnswersAreTakenFromAmongTheKeys) {
  KeyQueue queue;
  queue.Add("a\x1b[0nb", 0.0);
  EXPECT_EQ(queue.TakeStatusReplies(0.0), 1);
  queue.Add("\x1b[A\x1b[", 0.01);
  EXPECT_EQ(queue.TakeStatusReplies(0.01), 0) << "half an answer is not one yet";
  queue.Add("3nc", 0.02);
  EXPECT_EQ(queue.TakeStatusReplies(0.02), 1);
  EXPECT_EQ(queue.TakeStatusReplies(0.02), 0);
  std::string keys;
  for (std::string key = queue.Take(1.0); !key.empty(); key = queue.Take(1.0)) {
    keys += key;
  }
  EXPECT_EQ(keys, std::string("ab") + '\0' + "\x48" + "c");
  queue.Add("\x1b[0nx", 2.0);
  EXPECT_EQ(queue.Take(3.0), "x");
  EXPECT_EQ(queue.TakeStatusReplies(3.0), 1) << "the answer that Take passed over";
  // Other reports and sequences are no answers.
  queue.Add("\x1b[6n\x1b[0c\x1b[?0n", 4.0);
  EXPECT_EQ(queue.TakeStatusReplies(5.0), 0);
}

}  // namespace
