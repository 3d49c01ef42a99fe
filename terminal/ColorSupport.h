// Which colours a terminal can show, decided from its environment strings alone.
#pragma once

#include <string_view>

enum class ColorMode { Ansi16, TrueColor };

// 24-bit colour when COLORTERM says "truecolor" or "24bit"; otherwise the 16 ANSI colours.
ColorMode DetectColorMode(std::string_view colorTerm);
