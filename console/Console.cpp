// The console services on the emulated text screen, the clock and the display's refresh rhythm.
// Everything here is module-level state for the one console of the run; the back end chosen at
// OpenConsole shows the screen, reads the keys and keeps the time.
#include "console/Console.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "console/CellBuffer.h"
#include "console/ProgramEnd.h"
#include "pc/Random.h"
#include "pc/TimeOfDay.h"

namespace {

// A VGA scans out its video memory 70 times a second; the terminal is refreshed no more often.
constexpr double RefreshSeconds = 1.0 / 70.0;

// StopWithError's short pause before it waits for a key, standing in for a busy countdown.
constexpr double ErrorPauseSeconds = 0.1;

struct ConsoleState {
  bool open = false;
  BackEnd* backEnd = nullptr;
  ConsoleProbe* probe = nullptr;
  TextScreen screen{};
  int16_t startRows = NormalRows;
  double startTimeOfDaySeconds = 0;
  double lastRefreshSeconds = -std::numeric_limits<double>::infinity();
  bool screenChanged = true;
  bool repaintPending = false;
  // The display could not take the last refresh whole and has woken a sleep since to say that it
  // can take more: the screen is offered again at once, not at the next step of the rhythm.
  bool displayReady = false;
  std::vector<std::string> reportLines;
  std::string stopExplanation;  // said after the next stop's report
};

ConsoleState console;

void Charge() {
  if (console.probe != nullptr) {
    console.probe->OnCall();
  }
}

void Observe(const ConsoleEvent& event) {
  if (console.probe != nullptr) {
    console.probe->OnEvent(event);
  }
}

BackEnd& Display() { return *console.backEnd; }

double Now() { return Display().MonotonicSeconds(); }

// Display refresh.

bool RefreshWanted() {
  if (Display().TakeRepaintRequest()) {
    console.repaintPending = true;
  }
  return console.screenChanged || console.repaintPending;
}

// A refresh that the display cannot take yet leaves the screen marked as changed, so that the next
// refresh offers it again as it then stands.
bool Refresh() {
  const bool repaint = console.repaintPending;
  console.repaintPending = false;
  console.displayReady = false;
  const bool shown = Display().Show(console.screen, repaint);
  console.lastRefreshSeconds = Now();
  console.screenChanged = !shown;
  return shown;
}

double NextRefreshSeconds() { return console.lastRefreshSeconds + RefreshSeconds; }

// A refresh falls due a step of the rhythm after the last, or at once where the display asked for
// the rest of one it could not take whole. A slow terminal's pieces and held-back refreshes so go
// as soon as it has answered, not up to a step later; every other refresh keeps the rhythm.
bool RefreshDue() { return console.displayReady || Now() >= NextRefreshSeconds(); }

// Sleeps on the display until `wakeSeconds` at most, noting whether it woke to ask for the rest of
// the screen (a screen shown whole since asks for nothing).
void SleepOnDisplay(double wakeSeconds, bool wakeOnInput) {
  const bool asked = Display().SleepUntil(wakeSeconds, wakeOnInput);
  console.displayReady = console.displayReady || (asked && console.screenChanged);
}

void RefreshIfDue() {
  if (RefreshWanted() && RefreshDue()) {
    Refresh();
  }
}

// Input.

// Sleeps until the monotonic clock reaches `untilSeconds`, refreshing the display when a refresh
// falls due meanwhile. With `wakeOnInput`, returns as soon as input arrives.
void SleepUntil(double untilSeconds, bool wakeOnInput) {
  for (;;) {
    const bool wanted = RefreshWanted();
    if (wanted && RefreshDue()) {
      Refresh();
      continue;
    }
    if (Now() >= untilSeconds) {
      return;
    }
    const double wakeSeconds = wanted ? std::min(untilSeconds, NextRefreshSeconds()) : untilSeconds;
    SleepOnDisplay(wakeSeconds, wakeOnInput);
    if (wakeOnInput && Display().TakeInput()) {
      return;
    }
  }
}

// The monotonic time at which the time-of-day clock next steps.
double NextClockStepSeconds() {
  const double timeOfDay = console.startTimeOfDaySeconds + Now();
  return NextTickSeconds(timeOfDay) - console.startTimeOfDaySeconds;
}

// The screen.

size_t ModeCells() { return static_cast<size_t>(console.screen.rows) * ScreenColumns; }

void FillScreenBlank() {
  const ScreenCell blank{BlankCharacter, CurrentAttribute(console.screen)};
  std::fill_n(console.screen.cells.begin(), ModeCells(), blank);
  console.screen.printRow = 1;
  console.screen.printColumn = 1;
  console.screenChanged = true;
}

void SwitchMode(int16_t rows) {
  console.screen.rows = rows;
  FillScreenBlank();
  ConsoleEvent event;
  event.kind = ConsoleEventKind::ModeSwitch;
  event.rows = rows;
  Observe(event);
}

void ScrollUp() {
  TextScreen& screen = console.screen;
  const auto rowCells = static_cast<size_t>(ScreenColumns);
  std::copy(screen.cells.begin() + rowCells, screen.cells.begin() + ModeCells(),
            screen.cells.begin());
  const ScreenCell blank{BlankCharacter, CurrentAttribute(screen)};
  std::fill_n(screen.cells.begin() + (ModeCells() - rowCells), rowCells, blank);
}

void AdvanceRow() {
  if (console.screen.printRow < console.screen.rows) {
    ++console.screen.printRow;
  } else {
    ScrollUp();
  }
}

void PutCharacter(uint8_t character) {
  TextScreen& screen = console.screen;
  if (screen.printColumn > ScreenColumns) {
    screen.printColumn = 1;
    AdvanceRow();
  }
  const auto index =
      static_cast<size_t>((screen.printRow - 1) * ScreenColumns + (screen.printColumn - 1));
  screen.cells[index] = ScreenCell{character, CurrentAttribute(screen)};
  ++screen.printColumn;
}

void NewLine() {
  console.screen.printColumn = 1;
  AdvanceRow();
}

// A display that cannot show the picture (a terminal too small) is a display without the mode:
// code 5, with the reason said on the standard error stream.
void StopIfBlockModeRefused() {
  std::string refusal = Display().BlockModeRefusal();
  if (!refusal.empty()) {
    console.reportLines.push_back(std::move(refusal));
    StopWithError(ErrorCode::IllegalFunctionCall);
  }
}

void SetBackStartMode() {
  if (console.screen.rows != console.startRows) {
    SwitchMode(console.startRows);
  }
}

}  // namespace

void SetTextMode(int16_t columns, int16_t rows) {
  Charge();
  if (columns != ScreenColumns || (rows != NormalRows && rows != BlockRows)) {
    StopWithError(ErrorCode::IllegalFunctionCall);
  }
  if (rows == console.screen.rows) {
    return;
  }
  if (rows == BlockRows) {
    StopIfBlockModeRefused();
  }
  SwitchMode(rows);
}

void ClearScreen() {
  Charge();
  FillScreenBlank();
}

void SetForeground(int16_t colour) {
  Charge();
  if (colour < 0 || colour > 31) {
    StopWithError(ErrorCode::IllegalFunctionCall);
  }
  console.screen.foreground = colour;
}

void MoveCursor(int16_t row, int16_t column) {
  Charge();
  if (row < 1 || row > console.screen.rows || column < 1 || column > ScreenColumns) {
    StopWithError(ErrorCode::IllegalFunctionCall);
  }
  console.screen.printRow = row;
  console.screen.printColumn = column;
  console.screenChanged = true;
}

void PrintText(std::string_view text, LineEnd lineEnd) {
  Charge();
  for (const char character : text) {
    PutCharacter(static_cast<uint8_t>(character));
  }
  if (lineEnd == LineEnd::With) {
    NewLine();
  }
  console.screenChanged = true;
}

std::string PollKey() {
  Charge();
  RefreshIfDue();
  Display().TakeInput();
  std::string key = Display().TakeKey();
  if (!key.empty()) {
    ConsoleEvent event;
    event.kind = ConsoleEventKind::KeyTaken;
    event.key = key;
    Observe(event);
  }
  return key;
}

float ClockSeconds() {
  Charge();
  return static_cast<float>(Display().ClockHundredths() / 100.0);
}

void SeedRandom(double seed) {
  Charge();
  SeedGenerator(seed);
}

float RandomUnit() {
  Charge();
  if (console.probe != nullptr) {
    if (const std::optional<float> unit = console.probe->ScriptedRandomUnit()) {
      return *unit;
    }
  }
  return NextUnit();
}

void WriteAttribute(int16_t cell, int16_t value) {
  // Video memory ends with the page: an attribute for a cell past it goes nowhere.
  if (cell < 1 || cell > MaxScreenCells) {
    return;
  }
  console.screen.cells[static_cast<size_t>(cell - 1)].attribute =
      static_cast<uint8_t>(value & 0xFF);
  console.screenChanged = true;
}

void EndProgram() {
  Charge();
  SetBackStartMode();
  throw ProgramEnd{0};
}

void StopWithError(ErrorCode code) {
  const std::string report = ErrorReport(code);
  // The block scenes print in black on black; a report in that colour could not be read, and the
  // viewer would face a still picture waiting for an unseen key. It is written in light grey then.
  if ((console.screen.foreground & 15) == console.screen.background) {
    console.screen.foreground = 7;
  }
  PrintText("", LineEnd::With);
  PrintText(report, LineEnd::With);
  if (Display().Interactive()) {
    PrintText("", LineEnd::With);
    PrintText("Hit any key to return to system", LineEnd::Without);
    SleepUntil(Now() + ErrorPauseSeconds, false);
    while (!PollKey().empty()) {
    }
    while (PollKey().empty()) {
      AwaitClockStepOrKey();
    }
    while (!PollKey().empty()) {
    }
    PrintText("", LineEnd::With);
  }
  // Setting the start-up mode back clears the report off the 50-row screen, and a terminal too
  // small shows a notice in its place, so it is said once more on the standard error stream,
  // where the viewer can still read it.
  console.reportLines.push_back(report);
  if (!console.stopExplanation.empty()) {
    console.reportLines.push_back(std::move(console.stopExplanation));
    console.stopExplanation.clear();
  }
  SetBackStartMode();
  throw ProgramEnd{255};
}

void ExplainNextStop(std::string line) { console.stopExplanation = std::move(line); }

void AwaitClockStep() {
  Charge();
  SleepUntil(NextClockStepSeconds(), false);
}

void AwaitClockStepOrKey() {
  Charge();
  Display().TakeInput();
  double untilSeconds = NextClockStepSeconds();
  const KeyboardState keyboard = Display().Keyboard();
  if (keyboard.any) {
    if (keyboard.takeable) {
      return;
    }
    // The bytes may be the start of an escape sequence: wake when they count as complete.
    untilSeconds = std::min(untilSeconds, keyboard.settleSeconds);
  }
  SleepUntil(untilSeconds, true);
}

void ShowFrame() {
  // Taking the repaint request before each sleep keeps a resize from cutting every sleep short.
  while (RefreshWanted(), !RefreshDue()) {
    SleepOnDisplay(NextRefreshSeconds(), false);
  }
  Refresh();
  ConsoleEvent event;
  event.kind = ConsoleEventKind::Present;
  Observe(event);
}

void OpenConsole(BackEnd& backEnd, ConsoleProbe* probe) {
  console = ConsoleState{};
  console.backEnd = &backEnd;
  console.probe = probe;
  console.open = true;
  console.startTimeOfDaySeconds = backEnd.TimeOfDaySeconds();
  CellBuffer.fill(0);
  StopIfBlockModeRefused();
}

int CloseConsole(int status) {
  if (!console.open) {
    return status;
  }
  console.open = false;
  try {
    // The last screen must reach the display: a slow one is waited for, as long as it answers.
    RefreshWanted();
    while (!Refresh()) {
      SleepOnDisplay(Now() + RefreshSeconds, false);
    }
  } catch (const ProgramEnd&) {
    // The terminal went away during the last refresh; it is given back all the same below.
  }
  Display().Close();
  for (const std::string& line : console.reportLines) {
    Display().ReportLine(line);
  }
  ConsoleEvent event;
  event.kind = ConsoleEventKind::Exit;
  event.status = status;
  Observe(event);
  return status;
}

const TextScreen& CurrentScreen() { return console.screen; }
