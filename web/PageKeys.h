// The page's key presses as the PC's keys: a browser names each key (KeyboardEvent.key: "a",
// "Enter", "ArrowUp") and the place it sits on the keyboard (KeyboardEvent.code: "KeyA",
// "Digit2"), and the demo reads what a PC's keyboard gives, a character byte or a zero byte and a
// scan code, the same as the terminal's key parser makes of a terminal's bytes. Pure.
#pragma once

#include <string>
#include <string_view>

// One keydown as the page saw it: the key's name, its place, and the modifiers held.
struct PageKey {
  std::string key;
  std::string code;
  bool control = false;
  bool shift = false;
  bool altGraph = false;
};

// The PC key of a keydown: a character in code page 437 is its byte ("é" is 130, a character the
// PC lacks is "?"), Ctrl with a letter its control byte, Enter 13, Backspace 8, Tab 9, Esc 27; the
// cursor, editing and function keys a zero byte and their scan code (Up 72, F1 59). Empty for a
// key that makes none on its own (Shift, a dead key).
//
// The keys of the top row count as their digits where the layout gives something else on them
// without Shift or AltGr ("é" and "&" on a French keyboard, "ě" on a Czech one): the digits are
// printed on those keys on every layout, and there they take Shift, so a visitor who presses the
// key marked 2 answers the menu with 2 on any layout. A shifted or AltGr symbol of that row
// ("@" on a US keyboard, "~" with AltGr on a French one) stays what it is, as the PC gave it, and
// so does every key outside the top row: the keypad gives its digits itself with Num Lock, and
// its cursor keys without.
std::string PcKeyOf(const PageKey& key);
