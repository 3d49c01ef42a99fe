// The page's phases and the rows of the question that a tap answers.
#include "web/PagePhase.h"

// Two signals drive the phase, a key taken and the row count of a screen shown; each function
// returns the next phase and stores nothing, so the caller must keep the result. Keys matter only
// at the menu.
PagePhase PhaseAfterKey(PagePhase phase, std::string_view pcKey) {
  if (phase != PagePhase::Menu) return phase;
  if (pcKey == "1") return PagePhase::Waiting;
  if (pcKey == "2") return PagePhase::Pictures;
  return phase;
}

PagePhase PhaseAfterShow(PagePhase phase, int16_t rows) {
  // Ended stays put whatever is shown, and a 25-row screen at the menu changes nothing, since only
  // Pictures turns into EndScreen.
  if (rows == BlockRows && phase != PagePhase::Ended) return PagePhase::Pictures;
  if (rows == NormalRows && phase == PagePhase::Pictures) return PagePhase::EndScreen;
  return phase;
}

std::string_view PhaseName(PagePhase phase) {
  switch (phase) {
    case PagePhase::Menu: return "menu";
    case PagePhase::Waiting: return "waiting";
    case PagePhase::Pictures: return "pictures";
    case PagePhase::EndScreen: return "end-screen";
    case PagePhase::Ended: return "ended";
  }
  return "ended";
}

std::string ChoicesByRow(const TextScreen& screen) {
  std::string choices(static_cast<size_t>(screen.rows), ' ');
  for (int16_t row = 1; row <= screen.rows; ++row) {
    const uint8_t open = CellAt(screen, row, 1).character;
    const uint8_t digit = CellAt(screen, row, 2).character;
    const uint8_t close = CellAt(screen, row, 3).character;
    // "(2)" in the first three columns of row 5 sets choices[4] to '2'; "(10)" leaves a space, its
    // third cell being '0'.
    if (open == '(' && close == ')' && digit >= '0' && digit <= '9') {
      choices[static_cast<size_t>(row - 1)] = static_cast<char>(digit);
    }
  }
  return choices;
}
