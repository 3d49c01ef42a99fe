// Turns the bytes that a terminal sends for key presses into the PC's key texts: a key with a
// character is that one byte (Enter 13, Backspace 8, Tab 9, Esc 27); a key without one is a zero
// byte followed by its scan code (Up 72, F1 59, ...). Pure: bytes in, one key out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How long a lone Esc waits for the rest of a possible escape sequence.
constexpr double EscapeTimeoutSeconds = 0.05;

struct KeyScan {
  std::string key;      // the key text; empty when the bytes consumed make no key
  size_t consumed = 0;  // bytes taken from the front; 0 means "wait for more bytes"
};

// The first key at the front of `bytes`. When the bytes could still grow into an escape sequence
// and `settled` is false (the Esc timeout has not passed since the last byte arrived), nothing is
// consumed. An unknown escape sequence is consumed whole and gives no key.
KeyScan ScanKey(std::string_view bytes, bool settled);
