// The seam between the console and the machine that shows it. The console keeps the emulated
// screen, the key queue, the clock and the refresh rhythm; a back end only moves bytes and time.
// Two back ends exist: the real terminal and a simulation in virtual time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "display/TerminalRenderer.h"

enum class ConsoleEventKind { Present, KeyTaken, ModeSwitch, Refresh, Exit };

struct ConsoleEvent {
  ConsoleEventKind kind = ConsoleEventKind::Present;
  std::string key;    // KeyTaken: the key text
  int16_t rows = 0;   // ModeSwitch: the new number of rows
  int status = 0;     // Exit: the exit status
  size_t bytes = 0;   // Refresh: how many bytes the refresh wrote
};

struct BackEnd {
  ColorMode colorMode = ColorMode::Ansi16;
  // Seconds on a clock that only runs forward, counted from the moment the console opened: the
  // console adds them to the time of day read then.
  double (*monotonicSeconds)() = nullptr;
  // The local time of day in seconds since midnight, read once when the console opens.
  double (*timeOfDaySeconds)() = nullptr;
  // Sleeps until the monotonic clock reaches `untilSeconds`, or less long: when input arrives
  // and `wakeOnInput` is set, or when a signal needs attention.
  void (*sleepUntil)(double untilSeconds, bool wakeOnInput) = nullptr;
  // The input bytes that have arrived, without waiting; empty when there are none.
  std::string (*readInput)() = nullptr;
  // Writes the bytes of one refresh, all of them.
  void (*writeOutput)(std::string_view bytes) = nullptr;
  // The terminal's size now.
  TerminalSize (*terminalSize)() = nullptr;
  // True once after the terminal was resized or came back from a stop: the next refresh lays
  // out anew and repaints everything.
  bool (*takeRepaintRequest)() = nullptr;
  // Whether the keyboard input and the screen output are both terminals (not redirected).
  bool (*interactive)() = nullptr;
  // Gives the terminal back as it was found; safe to call more than once.
  void (*close)() = nullptr;
  // Writes one line on the standard error stream; called after close.
  void (*reportLine)(std::string_view line) = nullptr;

  // Hooks of the simulation; the terminal leaves them empty.
  void (*chargeOperation)() = nullptr;
  std::optional<int32_t> (*scriptedHundredths)() = nullptr;
  std::optional<float> (*scriptedRandomUnit)() = nullptr;
  void (*observe)(const ConsoleEvent& event) = nullptr;
};
