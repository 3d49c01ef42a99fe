// What a simulated run watches and scripts of the console's own services: each call (which costs
// virtual time, so that every busy wait ends), the events of a run, and random values given in
// advance. A run on a real terminal has no probe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class ConsoleEventKind { Present, KeyTaken, ModeSwitch, Refresh, Exit };

struct ConsoleEvent {
  ConsoleEventKind kind = ConsoleEventKind::Present;
  std::string key;   // KeyTaken: the key text
  int16_t rows = 0;  // ModeSwitch: the new number of rows
  int status = 0;    // Exit: the exit status
  size_t bytes = 0;  // Refresh: how many bytes the refresh wrote
};

class ConsoleProbe {
 public:
  virtual ~ConsoleProbe() = default;
  // A console service was called.
  virtual void OnCall() = 0;
  // Something happened that a test may want to see: a presentation, a key taken, a mode switch,
  // the program's end. (Refreshes are the back end's to report.)
  virtual void OnEvent(const ConsoleEvent& event) = 0;
  // The next RandomUnit value, when one is scripted.
  virtual std::optional<float> ScriptedRandomUnit() = 0;
};
