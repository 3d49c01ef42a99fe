// What the visitor of the page can do now, as the back end sees it from the keys the demo takes
// and the modes it shows: choose at the question, wait after its "1", stop the pictures, cut the
// end screen short, or play again once the demo has ended. The page words its line under the
// canvas and reads a tap by it. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/TextScreen.h"

enum class PagePhase { Menu, Waiting, Pictures, EndScreen, Ended };

// After the demo took `pcKey`: "1" at the question starts the wait, "2" the pictures.
PagePhase PhaseAfterKey(PagePhase phase, std::string_view pcKey);
// After a screen of `rows` rows was shown: the 50-row mode is the pictures, the 25-row mode after
// them the end screen (or the cleared screen of a stop, which ends at once).
PagePhase PhaseAfterShow(PagePhase phase, int16_t rows);
// The page's name of a phase: "menu", "waiting", "pictures", "end-screen", "ended".
std::string_view PhaseName(PagePhase phase);

// The answer that a tap on each row of the question gives: one character a row, the digit that a
// row beginning with a digit in brackets offers ("(2) No sound." offers 2), a space elsewhere.
std::string ChoicesByRow(const TextScreen& screen);
