// The pacing rules.
#include "terminal/Pacing.h"

bool MayWrite(const PacingState& state) { return !state.awaiting; }

PacingState AfterWrite(const PacingState& state, double nowSeconds) {
  PacingState next = state;
  if (next.on) {
    next.awaiting = true;
    next.askedAtSeconds = nowSeconds;
  }
  return next;
}

PacingState AfterInput(const PacingState& state, int replies, double nowSeconds) {
  PacingState next = state;
  const double limitSeconds = next.answered ? AnsweringTerminalLimitSeconds : PacingLimitSeconds;
  if (replies > 0) {
    // Requests are answered in order and only one is ever out, so any answer is its answer.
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
