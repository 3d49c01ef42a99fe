// Code page 437, the PC's character set, as Unicode: the standard table for 0x80 to 0xFF and the
// glyphs a PC shows for the control bytes 0x01 to 0x1F and 0x7F (0x00 shows as a space).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

char32_t Cp437ToUnicode(uint8_t byte);

// The code-page-437 byte that shows a code point, if there is one (0x00, which shows as a space
// too, is never the answer).
std::optional<uint8_t> Cp437ByteOf(char32_t codePoint);

// A code point's UTF-8 bytes, held in place so that hot loops can encode without allocating.
struct Utf8Bytes {
  std::array<char, 4> bytes{};
  int length = 0;

  std::string_view View() const { return {bytes.data(), static_cast<size_t>(length)}; }
};

Utf8Bytes Utf8Of(char32_t codePoint);

// Code-page-437 bytes as UTF-8 text.
std::string Cp437ToUtf8(std::string_view bytes);
