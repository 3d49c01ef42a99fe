// Code page 437, the PC's character set, as Unicode: the standard table for 0x80 to 0xFF and the
// glyphs a PC shows for the control bytes 0x01 to 0x1F and 0x7F (0x00 shows as a space).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

char32_t Cp437ToUnicode(uint8_t byte);

// Code-page-437 bytes as UTF-8 text.
std::string Cp437ToUtf8(std::string_view bytes);
