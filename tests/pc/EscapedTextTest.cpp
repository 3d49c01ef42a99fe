// The escaping of outside text, case by case: what stays, what is escaped and how, and where a
// sequence of UTF-8 is valid or not.
#include "pc/EscapedText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One input and the exact text it must become; `what` is only printed when the case fails, to tell
// the rows apart.
struct EscapeCase {
  const char* what;
  // A std::string carries its own length, so the NUL case can pass 5 explicitly; built from the
  // bare literal it would end at the first NUL and be empty.
  std::string text;
  std::string shown;
};

TEST(EscapedText, EscapesEveryControlAndNothingElse) {
  // Hex escapes in a literal take every hex digit that follows, so "\x9b" and "2J" are written
  // apart. In the results an octal escape has three digits, which keeps a following digit
  // distinct: byte 0x9b then "2J" becomes \2332J.
  const EscapeCase cases[] = {
      {"plain text stays", "/home/ann/pictures", "/home/ann/pictures"},
      {"every printable ASCII byte stays", " !\"#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~",
       " !\"#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~"},
      {"a backslash is doubled", "C:\\x\\033", "C:\\\\x\\\\033"},
      {"an OSC that sets the title, then a clear", "/x/\x1b]2;PWNED\x1b\\\x1b[2J",
       "/x/\\033]2;PWNED\\033\\\\\\033[2J"},
      {"the named controls", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
      {"NUL and the other controls in octal", std::string("\0\x01\x06\x0e\x1f", 5),
       "\\000\\001\\006\\016\\037"},
      {"DEL", "a\x7f", "a\\177"},
      {"the last character before DEL stays", "~", "~"},
      {"C1 as UTF-8: CSI and the first and last",
       "\xc2\x9b"
       "2J \xc2\x80\xc2\x9f",
       "\\302\\2332J \\302\\200\\302\\237"},
      {"the first character after C1 stays", "\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},
      {"letters of two, three and four bytes stay", "é€😀", "é€😀"},
      {"the last code point stays", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"a raw C1 byte",
       "\x9b"
       "2J",
       "\\2332J"},
      {"a lone continuation byte and a lead without one", "\x80 \xc3", "\\200 \\303"},
      {"a cut sequence: its lead alone is escaped", "\xe2\x82x", "\\342\\202x"},
      {"overlong forms", "\xc0\xaf\xc1\xbf\xe0\x80\xaf\xf0\x80\x80\xaf",
       "\\300\\257\\301\\277\\340\\200\\257\\360\\200\\200\\257"},
      {"a surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
      {"past U+10FFFF and bytes never in UTF-8", "\xf4\x90\x80\x80\xf5\xff",
       "\\364\\220\\200\\200\\365\\377"},
      {"a lead byte then a C1 byte of its own", "\xc3\x9b", "\xc3\x9b"},
      {"an invalid lead before a valid letter", "\xff\xc3\xa9", "\\377\xc3\xa9"},
      {"empty", "", ""},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(EscapedText(c.text), c.shown) << c.what;
  }
}

// Whatever the bytes, the result holds no control and no byte outside valid UTF-8: every byte
// pair is tried, each alone and between letters.
TEST(EscapedText, NoByteOfAnyPairReachesTheTerminalRaw) {
  // The counters are ints: an unsigned char would wrap at 255 and never reach 256.
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string text{'a', static_cast<char>(first), static_cast<char>(second), 'b'};
      const std::string shown = EscapedText(text);
      for (size_t k = 0; k < shown.size(); ++k) {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20,
        // failing valid letters such as C3 A9.
        const auto byte = static_cast<unsigned char>(shown[k]);
        ASSERT_FALSE(byte < 0x20 || byte == 0x7f) << first << " " << second;
        // C2 80 to C2 9F are the C1 controls in UTF-8; C2 A0 is the first pair that may stay.
        if (byte == 0xc2 && k + 1 < shown.size()) {
          ASSERT_GE(static_cast<unsigned char>(shown[k + 1]), 0xa0) << first << " " << second;
        }
      }
      // Escaping everything would pass the checks above, so printable pairs must also come back
      // unchanged. The backslash is left out because it is doubled.
      if (first >= 0x20 && first < 0x7f && first != '\\' && second >= 0x20 && second < 0x7f &&
          second != '\\') {
        ASSERT_EQ(shown, text);
      }
    }
  }
}

}  // namespace
