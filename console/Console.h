// The console services that the demo runs on, as a PC gave them: text modes, colours, printing,
// the keyboard, the time-of-day clock, random numbers, the program's end and the stop on an error.
// They act on one emulated text screen and talk to one back end, chosen when the console opens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/BackEnd.h"
#include "console/ConsoleProbe.h"
#include "pc/ErrorCode.h"
#include "pc/TextScreen.h"

enum class LineEnd { Without, With };

// Switches to 80 columns by 25 or 50 rows. Nothing happens when the mode is already set;
// otherwise the screen is cleared and the print position goes home. Stops with code 5 when the
// display cannot show the mode.
void SetTextMode(int16_t columns, int16_t rows);
// Every cell a space in the current colour; the print position goes to row 1, column 1.
void ClearScreen();
// Foreground 0 to 31 for later printing and clearing; 16 to 31 blink.
void SetForeground(int16_t colour);
// The print position; a row or column off the screen stops with code 5.
void MoveCursor(int16_t row, int16_t column);
// Writes code-page-437 bytes at the print position, wrapping after column 80 and scrolling at the
// bottom; with a line end, the position then moves to column 1 of the next row.
void PrintText(std::string_view text, LineEnd lineEnd);
// One waiting key, or empty. Never waits.
std::string PollKey();
// Seconds since midnight, in the PC clock's steps of about 1/18.2 second.
float ClockSeconds();
void SeedRandom(double seed);
// The next random value in [0, 1).
float RandomUnit();
// The low 8 bits of `value` into the attribute byte of cell 1 to 4000; the character stays.
void WriteAttribute(int16_t cell, int16_t value);
// Ends the program with status 0, setting back the start-up mode where it differs.
[[noreturn]] void EndProgram();
// Writes the error report, ends the program with status 255.
[[noreturn]] void StopWithError(ErrorCode code);
// A line for the user that says what failed and what to do, said on the standard error stream
// after the report of the next StopWithError (the screen shows the report alone, as ever).
void ExplainNextStop(std::string line);

// What the waits do instead of spinning: the clock cannot change before its next step, so a wait
// that finds the reading unchanged sleeps until then. The display refreshes meanwhile.
void AwaitClockStep();
// The same, but returns early when a key arrives.
void AwaitClockStepOrKey();
// Shows the screen at the next display refresh (70 a second) and returns after it.
void ShowFrame();

// Opens the console on a back end, which must stay alive until CloseConsole: the 25-row start-up
// mode, colour 7 on 0, print position home, the cell buffer all 0. A simulation passes its probe.
// Stops with code 5 when the display cannot show the block screen.
void OpenConsole(BackEnd& backEnd, ConsoleProbe* probe = nullptr);
// The last refresh, the terminal given back, any report repeated on standard error. Returns
// `status`. Does nothing but return it when no console is open.
int CloseConsole(int status);
// The emulated screen as it stands.
const TextScreen& CurrentScreen();
