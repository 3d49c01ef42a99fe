// The page's key presses as the PC's keys: a browser names each key (KeyboardEvent.key: "a",
// "Enter", "ArrowUp"), and the demo reads what a PC's keyboard gives, a character byte or a zero
// byte and a scan code, the same as the terminal's key parser makes of a terminal's bytes. Pure.
#pragma once

#include <string>
#include <string_view>

// The PC key of a browser key name, with Ctrl held or not: a character in code page 437 is its
// byte ("é" is 130, a character the PC lacks is "?"), Ctrl with a letter its control byte, Enter
// 13, Backspace 8, Tab 9, Esc 27; the cursor, editing and function keys a zero byte and their scan
// code (Up 72, F1 59). Empty for a key that makes none on its own (Shift, a dead key).
std::string PcKeyOf(std::string_view key, bool control);
