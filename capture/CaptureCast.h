// The asciicast v2 recording that `asciinema play` replays: a JSON header line with the terminal's
// size, then one line [seconds, "o", text] for every piece of terminal output.
#pragma once

#include <string>
#include <string_view>

#include "terminal/TerminalRenderer.h"

// `text` as a JSON string literal, quotes included. The text is UTF-8 and passes through as it is;
// quotes, backslashes and every control byte are escaped.
std::string JsonString(std::string_view text);

// The header line, newline included.
std::string CastHeader(TerminalSize size);

// One output event line, newline included, stamped in microseconds.
std::string CastEvent(double atSeconds, std::string_view bytes);
