// What the page says the visitor can do: the phase after each key the demo takes and each mode it
// shows, and the rows of the question that a tap answers.
#include "web/PagePhase.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(PagePhase, FollowsTheKeysTakenAndTheModesShown) {
  struct Case {
    PagePhase phase;
    std::string key;  // taken, or empty for a screen shown
    int16_t rows;
    PagePhase after;
  };
  const std::vector<Case> cases = {
      {PagePhase::Menu, "2", 0, PagePhase::Pictures},
      {PagePhase::Menu, "1", 0, PagePhase::Waiting},
      {PagePhase::Menu, "x", 0, PagePhase::Menu},  // the question is asked again
      {PagePhase::Menu, std::string{'\0', 59}, 0, PagePhase::Menu},
      {PagePhase::Pictures, "1", 0, PagePhase::Pictures},
      {PagePhase::Waiting, "2", 0, PagePhase::Waiting},  // waits for the end screen
      {PagePhase::Menu, "", NormalRows, PagePhase::Menu},
      {PagePhase::Menu, "", BlockRows, PagePhase::Pictures},
      {PagePhase::Pictures, "", BlockRows, PagePhase::Pictures},
      {PagePhase::Pictures, "", NormalRows, PagePhase::EndScreen},
      {PagePhase::Waiting, "", NormalRows, PagePhase::Waiting},  // its end screen is no new mode
      {PagePhase::EndScreen, "", NormalRows, PagePhase::EndScreen},
      {PagePhase::Ended, "", BlockRows, PagePhase::Ended},
  };
  for (const Case& c : cases) {
    const PagePhase after =
        c.key.empty() ? PhaseAfterShow(c.phase, c.rows) : PhaseAfterKey(c.phase, c.key);
    EXPECT_EQ(PhaseName(after), PhaseName(c.after))
        << PhaseName(c.phase) << " key " << c.key.size() << " rows " << c.rows;
  }
}

TextScreen WithRows(const std::vector<std::string_view>& lines) {
  TextScreen screen;
  for (size_t row = 0; row < lines.size(); ++row) {
    for (size_t column = 0; column < lines[row].size(); ++column) {
      screen.cells[row * ScreenColumns + column].character =
          static_cast<uint8_t>(lines[row][column]);
    }
  }
  return screen;
}

// A row that begins with a digit in brackets offers it, wherever the question stands after it was
// asked again; nothing else does.
TEST(PagePhase, ARowOfTheQuestionOffersItsDigit) {
  const TextScreen asked = WithRows({"Enter your choise:", "(1) No screen.", "(2) No sound."});
  EXPECT_EQ(ChoicesByRow(asked), " 12" + std::string(22, ' '));
  const TextScreen again = WithRows({"Enter your choise:", "(1) No screen.", "(2) No sound.",
                                     "Enter your choise:", "(1) No screen.", "(2) No sound.",
                                     " (2) indented", "(x) No", "2) No", "(23)"});
  EXPECT_EQ(ChoicesByRow(again), " 12 12" + std::string(19, ' '));
  EXPECT_EQ(ChoicesByRow(TextScreen{}), std::string(25, ' '));
}

}  // namespace
