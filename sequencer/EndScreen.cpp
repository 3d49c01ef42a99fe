// The end screen: seven texts on the 25-row screen and a wait that a key cuts short.
#include "sequencer/EndScreen.h"

#include <array>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "timing/Timing.h"

namespace {

struct EndText {
  std::string_view text;
  LineEnd lineEnd;
};

// The first three texts share one row: 27 + 27 + 24 = 78 characters, which fits the 80 columns. An
// empty text with a line end only moves down a row.
constexpr std::array<EndText, 7> EndTexts{{
    {"You have been experiencing ", LineEnd::Without},
    {"\"Forty ticks of quiet rain\"", LineEnd::Without},
    {", a demo from Vortalune.", LineEnd::With},
    {"", LineEnd::With},
    {"Making this demo was better than spending the same", LineEnd::With},
    {"amount of time watching Bingolotto...", LineEnd::With},
    {"", LineEnd::With},
}};

}  // namespace

void EndScreen() {
  SetTextMode(ScreenColumns, NormalRows);
  ClearScreen();
  SetForeground(7);
  for (const EndText& endText : EndTexts) {
    PrintText(endText.text, endText.lineEnd);
  }
  const float startSeconds = ClockSeconds();
  for (;;) {
    // Polled before the time test, so a key already waiting, such as one typed during the menu's
    // "1" wait, ends the screen on the first pass.
    if (!PollKey().empty()) {
      return;
    }
    if (SceneTimeIsUp(startSeconds)) {
      return;
    }
    // Waking for a key leads back to the poll above, which takes it.
    AwaitClockStepOrKey();
  }
}
