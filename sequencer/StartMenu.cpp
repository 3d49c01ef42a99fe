// The start menu: the question, the viewer's key, and the two ways on.
#include "sequencer/StartMenu.h"

#include <array>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "sequencer/EndScreen.h"
#include "timing/Timing.h"

namespace {

constexpr std::array<std::string_view, 3> MenuLines{"Enter your choise:", "(1) No screen.",
                                                    "(2) No sound."};

// How long the "1" choice keeps the menu on the screen before the end screen.
constexpr float NoScreenWaitSeconds = 50.0f;

std::string UpperCase(const std::string& key) {
  std::string upper = key;
  for (char& character : upper) {
    if (character >= 'a' && character <= 'z') {
      character = static_cast<char>(character - 'a' + 'A');
    }
  }
  return upper;
}

std::string WaitForKey() {
  for (;;) {
    const std::string key = PollKey();
    if (!key.empty()) {
      return UpperCase(key);
    }
    AwaitClockStepOrKey();
  }
}

[[noreturn]] void NoScreen() {
  const float startSeconds = ClockSeconds();
  // The keyboard is not read here: a key typed now waits for the end screen's first poll.
  while (ElapsedSeconds(startSeconds, ClockSeconds()) <= NoScreenWaitSeconds) {
    AwaitClockStep();
  }
  EndScreen();
  ClearScreen();
  EndProgram();
}

}  // namespace

void StartMenu() {
  ClearScreen();
  for (;;) {
    for (const std::string_view line : MenuLines) {
      PrintText(line, LineEnd::With);
    }
    const std::string choice = WaitForKey();
    if (choice == "1") {
      NoScreen();
    }
    if (choice == "2") {
      return;
    }
  }
}
