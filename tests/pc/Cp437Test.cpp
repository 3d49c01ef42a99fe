// The PC's character set, written out as a PC shows it, sixteen bytes a row: every byte's glyph
// as UTF-8, so that a wrong entry in the table shows as a wrong row here.
#include "pc/Cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp437, EveryByteShowsItsGlyph) {
  const char* const rows[16] = {
      " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",  // 0x00 shows as a blank
      "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",      " !\"#$%&'()*+,-./", "0123456789:;<=>?", "@ABCDEFGHIJKLMNO",
      "PQRSTUVWXYZ[\\]^_",     "`abcdefghijklmno",  "pqrstuvwxyz{|}~⌂", "ÇüéâäàåçêëèïîìÄÅ",
      "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",      "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐", "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",
      "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",      "αßΓπΣσµτΦΘΩδ∞φε∩",
      "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // 0xFF is the no-break space
  };
  for (int row = 0; row < 16; ++row) {
    std::string bytes;
    for (int k = 0; k < 16; ++k) {
      bytes += static_cast<char>(row * 16 + k);
    }
    EXPECT_EQ(Cp437ToUtf8(bytes), rows[row]) << "bytes 0x" << std::hex << row * 16;
  }
}

// One, two, three and four bytes of UTF-8, at the edges of each length.
TEST(Cp437, Utf8OfEachLength) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'A', "A"},
      {U'\u007F', "\x7F"},
      {U'\u0080', "\xC2\x80"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\u2588', "\xE2\x96\x88"},
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
  };
  for (const auto& [code, bytes] : cases) {
    EXPECT_EQ(Utf8Of(code).View(), bytes) << static_cast<uint32_t>(code);
  }
}

}  // namespace
