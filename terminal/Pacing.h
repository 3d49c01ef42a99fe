// Pacing by the terminal's own acknowledgement. After each refresh the renderer's bytes are
// followed by a request that every terminal answers in order (the device status report, ESC [ 5 n,
// answered ESC [ 0 n); the next refresh is written only once that answer has come back, so a slow
// terminal is never more than one refresh behind, and the screens in between are skipped, never
// queued. A terminal that does not answer within a limit is not paced for the rest of the run.
// The time each answer took also tells how fast the terminal takes bytes, and so how large a
// refresh may be to reach it within RefreshTargetSeconds: a larger one is cut, its first rows
// written now and the rest with the next refresh, so that no part of the screen arrives older
// than that even over the slowest link.
// Pure: times and replies in, decisions out.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

// The request that follows a refresh, and the answers that count as its acknowledgement ("all
// well" and "malfunction" are both answers).
constexpr std::string_view StatusRequest = "\x1b[5n";
constexpr std::string_view StatusReplyOk = "\x1b[0n";
constexpr std::string_view StatusReplyFault = "\x1b[3n";

// How long a terminal may take to give its first answer before pacing is switched off for the
// rest of the run: one that does not answer at all is found out at the first refresh, the menu.
constexpr double PacingLimitSeconds = 0.5;
// How long a terminal that has answered before may take: over a slow link a whole screen takes
// its transfer time (a second for 9 KB at 9600 bytes a second) before the answer can come.
constexpr double AnsweringTerminalLimitSeconds = 5.0;

// How long a refresh should take to reach the terminal, at the pace its answers showed.
constexpr double RefreshTargetSeconds = 0.4;
// The least a refresh may be cut to, however slow the terminal: every piece costs a round trip.
constexpr size_t LeastRefreshBudgetBytes = 512;
constexpr size_t UnlimitedBytes = std::numeric_limits<size_t>::max();

struct PacingState {
  bool on = true;             // requests are sent and waited for
  bool awaiting = false;      // a request is out and its answer has not come
  bool answered = false;      // the terminal has answered a request before
  double askedAtSeconds = 0;  // when the request still out was written
  size_t bytesOut = 0;        // the size of the refresh that request followed
  // How large the next refresh may be; unlimited until an answer has shown the terminal's pace.
  size_t budgetBytes = UnlimitedBytes;
};

// Whether a refresh may be written now.
bool MayWrite(const PacingState& state);

// How many bytes the next refresh may take: unlimited where pacing is off.
size_t RefreshBudget(const PacingState& state);

// A refresh of `bytes` (with its request, while pacing is on) was written at `nowSeconds`.
PacingState AfterWrite(const PacingState& state, double nowSeconds, size_t bytes);

// `replies` answers have come in by `nowSeconds`; a request out for longer than its limit switches
// pacing off. An answer to a refresh near the budget sets it: the bytes that the terminal took in
// the time the answer took, scaled to RefreshTargetSeconds; since that time also holds the round
// trip, the budget stays below the link's true pace. A much smaller refresh leaves the budget as
// it is, and a first one too small to tell anything gives the least.
PacingState AfterInput(const PacingState& state, int replies, double nowSeconds);

// Whether the answer to the refresh out will set the budget, so that the moment it comes counts.
bool AnswerSetsBudget(const PacingState& state);

// The terminal lost what it showed (a stop and continue, a resize) and is painted anew: an answer
// still out may have been thrown away with the input of the stop, so it is waited for no longer.
PacingState AfterRepaintRequest(const PacingState& state);
