// The pacing rules.
#include "terminal/Pacing.h"

#include <algorithm>
#include <cmath>

namespace {

// The bytes a terminal that took `bytes` in `seconds` takes in RefreshTargetSeconds.
size_t BudgetFor(size_t bytes, double seconds) {
  const double budget = static_cast<double>(bytes) * RefreshTargetSeconds / seconds;
  if (!(budget < static_cast<double>(UnlimitedBytes / 2))) {
    return UnlimitedBytes;  // an answer quicker than the clock can tell
  }
  return std::max(LeastRefreshBudgetBytes, static_cast<size_t>(std::nearbyint(budget)));
}

// The budget after an answer that took `seconds`: a refresh too small to tell the pace leaves the
// budget as it is, or gives the least where none was set, from which the pieces of the next large
// refresh raise it.
size_t NextBudget(const PacingState& state, double seconds) {
  if (!AnswerSetsBudget(state)) {
    return state.budgetBytes != UnlimitedBytes ? state.budgetBytes : LeastRefreshBudgetBytes;
  }
  return BudgetFor(state.bytesOut, seconds);
}

}  // namespace

// Only a refresh near the budget tells the link's pace: the answer to a small one is mostly the
// round trip, which would lower the budget, or a burst that the link let through at once, which
// would raise it far past what the link carries. So it takes half the budget, or where none is
// set yet, the least budget.
bool AnswerSetsBudget(const PacingState& state) {
  const bool known = state.budgetBytes != UnlimitedBytes;
  return known ? state.bytesOut >= state.budgetBytes / 2
               : state.bytesOut >= LeastRefreshBudgetBytes;
}

bool MayWrite(const PacingState& state) { return !state.awaiting; }

size_t RefreshBudget(const PacingState& state) {
  return state.on ? state.budgetBytes : UnlimitedBytes;
}

PacingState AfterWrite(const PacingState& state, double nowSeconds, size_t bytes) {
  PacingState next = state;
  if (next.on) {
    next.awaiting = true;
    next.askedAtSeconds = nowSeconds;
    next.bytesOut = bytes;
  }
  return next;
}

PacingState AfterInput(const PacingState& state, int replies, double nowSeconds) {
  PacingState next = state;
  const double limitSeconds = next.answered ? AnsweringTerminalLimitSeconds : PacingLimitSeconds;
  if (replies > 0) {
    // Requests are answered in order and only one is ever out, so any answer is its answer.
    if (next.awaiting) {
      next.budgetBytes = NextBudget(next, nowSeconds - next.askedAtSeconds);
    }
    next.awaiting = false;
    next.answered = next.answered || next.on;
  } else if (next.awaiting && nowSeconds - next.askedAtSeconds > limitSeconds) {
    next.on = false;
    next.awaiting = false;
  }
  return next;
}

PacingState AfterRepaintRequest(const PacingState& state) {
  PacingState next = state;
  next.awaiting = false;
  return next;
}
