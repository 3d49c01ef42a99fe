// The key parser on tables of byte sequences: what each sequence gives and how much it consumes,
// settled (the Esc timeout has passed) and not yet settled; terminal replies among the keys.
#include "terminal/KeyParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Ext(int code) { return std::string{'\0', static_cast<char>(code)}; }

struct Case {
  std::string bytes;
  std::string key;
  size_t consumed;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << "bytes:";
  for (unsigned char byte : c.bytes) *out << ' ' << static_cast<int>(byte);
}

std::string Printable(const std::string& key) {
  std::string text;
  for (unsigned char byte : key) text += std::to_string(byte) + " ";
  return text;
}

class CompleteSequence : public ::testing::TestWithParam<Case> {};

// A complete sequence gives the same key whether or not the Esc timeout has passed.
TEST_P(CompleteSequence, GivesItsKeySettledOrNot) {
  const Case& c = GetParam();
  for (bool settled : {false, true}) {
    const KeyScan scan = ScanKey(c.bytes, settled);
    EXPECT_EQ(Printable(scan.key), Printable(c.key)) << "settled " << settled;
    EXPECT_EQ(scan.consumed, c.consumed) << "settled " << settled;
  }
}

const std::string E = "\x1b";

INSTANTIATE_TEST_SUITE_P(
    Keys, CompleteSequence,
    ::testing::Values(
        // Characters: one byte each; DEL is the Backspace key, CR is Enter.
        Case{"a", "a", 1}, Case{"1x", "1", 1}, Case{"\r", "\r", 1}, Case{"\x7f", "\x08", 1},
        Case{"\x08", "\x08", 1}, Case{"\t", "\t", 1}, Case{" ", " ", 1},
        Case{std::string(1, '\0'), Ext(3), 1},
        // Cursor keys in the CSI and the application (SS3) forms.
        Case{E + "[A", Ext(72), 3}, Case{E + "[B", Ext(80), 3}, Case{E + "[C", Ext(77), 3},
        Case{E + "[D", Ext(75), 3}, Case{E + "OA", Ext(72), 3}, Case{E + "OB", Ext(80), 3},
        Case{E + "OC", Ext(77), 3}, Case{E + "OD", Ext(75), 3},
        // Home and End in all their forms.
        Case{E + "[H", Ext(71), 3}, Case{E + "[F", Ext(79), 3}, Case{E + "OH", Ext(71), 3},
        Case{E + "OF", Ext(79), 3}, Case{E + "[1~", Ext(71), 4}, Case{E + "[4~", Ext(79), 4},
        Case{E + "[7~", Ext(71), 4}, Case{E + "[8~", Ext(79), 4},
        // The editing keys.
        Case{E + "[2~", Ext(82), 4}, Case{E + "[3~", Ext(83), 4}, Case{E + "[5~", Ext(73), 4},
        Case{E + "[6~", Ext(81), 4},
        // Function keys.
        Case{E + "OP", Ext(59), 3}, Case{E + "OQ", Ext(60), 3}, Case{E + "OR", Ext(61), 3},
        Case{E + "OS", Ext(62), 3}, Case{E + "[11~", Ext(59), 5}, Case{E + "[12~", Ext(60), 5},
        Case{E + "[13~", Ext(61), 5}, Case{E + "[14~", Ext(62), 5}, Case{E + "[15~", Ext(63), 5},
        Case{E + "[17~", Ext(64), 5}, Case{E + "[18~", Ext(65), 5}, Case{E + "[19~", Ext(66), 5},
        Case{E + "[20~", Ext(67), 5}, Case{E + "[21~", Ext(68), 5}, Case{E + "[23~", Ext(133), 5},
        Case{E + "[24~", Ext(134), 5}, Case{E + "[[A", Ext(59), 4}, Case{E + "[[E", Ext(63), 4},
        // Modified keys give the plain key.
        Case{E + "[1;5A", Ext(72), 6}, Case{E + "[1;2D", Ext(75), 6}, Case{E + "[1;3H", Ext(71), 6},
        Case{E + "[5;5~", Ext(73), 6}, Case{E + "[3;2~", Ext(83), 6},
        Case{E + "[24;8~", Ext(134), 7}, Case{E + "[1;2P", Ext(59), 6}, Case{E + "O5A", Ext(72), 4},
        Case{E + "[Z", Ext(15), 3},
        // Only the first key is taken; what follows stays.
        Case{E + "[AB", Ext(72), 3}, Case{E + "[3~" + E + "[A", Ext(83), 4},
        // Unknown sequences are consumed whole and give no key.
        Case{E + "[99~", "", 5}, Case{E + "[16~", "", 5}, Case{E + "[2A", "", 4},
        Case{E + "[1;2;3A", "", 8}, Case{E + "[?2026;2$y", "", 11}, Case{E + "[<0;12;7M", "", 10},
        Case{E + "[1 q", "", 5}, Case{E + "OZ", "", 3}, Case{E + "[[Z", "", 4},
        Case{E + "[[\r", "", 3}, Case{E + "[99999~", "", 8}, Case{E + "[1:2A", "", 6},
        // A byte that cannot belong to a sequence breaks it off and stays for the next key.
        Case{E + "[1\r", "", 3}, Case{E + "O\r", "", 2},
        // Esc followed by a byte that starts no sequence is the Esc key on its own.
        Case{E + "x", E, 1}, Case{E + E, E, 1}, Case{E + "\r", E, 1},
        // UTF-8 characters are consumed whole: code-page-437 byte when there is one, else "?".
        Case{"\xc3\xa9", "\x82", 2}, Case{"\xe2\x96\x88", "\xdb", 3},
        Case{"\xe2\x98\xba", "\x01", 3}, Case{"\xe2\x82\xac", "?", 3},
        Case{"\xf0\x9f\x98\x80z", "?", 4}, Case{"\xc2\xa0", "\xff", 2},
        // Malformed UTF-8 gives "?" for the bytes up to where it breaks.
        Case{"\x80", "?", 1}, Case{"\xff", "?", 1}, Case{"\xc0\x80", "?", 1},
        Case{"\xe0\x80\x80", "?", 3}, Case{"\xed\xa0\x80", "?", 3}, Case{"\xc3z", "?", 1},
        Case{"\xf4\x90\x80\x80", "?", 4},
        // Control strings, as terminals send in reply to queries, are consumed whole up to their
        // terminator and give no key: DCS (the DECRQSS reply), OSC ended by BEL or by ST, APC
        // (kitty's graphics reply), PM and SOS. What follows the terminator stays.
        Case{E + "P1$r0;38:2::1:2:3m" + E + "\\", "", 21}, Case{E + "P1$r0m" + E + "\\q", "", 9},
        Case{E + "]11;rgb:0000/0000/0000\a", "", 24},
        Case{E + "]11;rgb:0000/0000/0000" + E + "\\", "", 25},
        Case{E + "_Gi=31;OK" + E + "\\" + E + "[A", "", 12}, Case{E + "^x" + E + "\\", "", 5},
        Case{E + "Xx" + E + "\\", "", 5},
        // The DA1 reply is a CSI sequence of no key, digits "1" and "2" and all.
        Case{E + "[?64;1;2;6;9;15;16;17;18;21;22;28c", "", 35}, Case{E + "[?1;2c", "", 7}));

class CutOffSequence : public ::testing::TestWithParam<Case> {};

// Bytes that could still grow into a key wait for more, until the timeout settles them; then
// they are consumed as far as they go and never split into several keys.
TEST_P(CutOffSequence, WaitsUntilSettled) {
  const Case& c = GetParam();
  const KeyScan waiting = ScanKey(c.bytes, false);
  EXPECT_EQ(waiting.consumed, 0u);
  EXPECT_EQ(waiting.key, "");
  const KeyScan settled = ScanKey(c.bytes, true);
  EXPECT_EQ(Printable(settled.key), Printable(c.key));
  EXPECT_EQ(settled.consumed, c.consumed);
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, CutOffSequence,
    ::testing::Values(Case{E, E, 1},
                      // An introducer alone is Alt and its key: the Esc first, the key after.
                      Case{E + "[", E, 1}, Case{E + "O", E, 1}, Case{E + "P", E, 1},
                      Case{E + "]", E, 1}, Case{E + "[1", "", 3}, Case{E + "[1;5", "", 5},
                      Case{E + "[[", "", 3}, Case{E + "O5", "", 3}, Case{"\xc3", "?", 1},
                      Case{"\xe2\x96", "?", 2}, Case{"\xf0\x9f\x98", "?", 3},
                      // Control strings cut off, even in their terminator, wait; settled, what
                      // came is dropped.
                      Case{E + "P1$r0;38:2", "", 11}, Case{E + "P1$r0m" + E, "", 8},
                      Case{E + "]11;rgb:00", "", 11}, Case{E + "_Gi=31", "", 7}));

TEST(KeyParser, EmptyInputGivesNothing) {
  for (bool settled : {false, true}) {
    const KeyScan scan = ScanKey("", settled);
    EXPECT_EQ(scan.consumed, 0u);
    EXPECT_EQ(scan.key, "");
  }
}

// A run of parameter bytes that never ends is given up on instead of waited for forever.
TEST(KeyParser, EndlessSequenceIsDroppedWithoutWaiting) {
  const std::string flood = E + "[" + std::string(200, '1');
  const KeyScan scan = ScanKey(flood, false);
  EXPECT_EQ(scan.consumed, flood.size());
  EXPECT_EQ(scan.key, "");
  const std::string ss3Flood = E + "O" + std::string(200, '5');
  EXPECT_GT(ScanKey(ss3Flood, false).consumed, 0u);
  const std::string dcsFlood = E + "P" + std::string(2000, 'x');
  EXPECT_GT(ScanKey(dcsFlood, false).consumed, 0u);
}

// Parsing any stream key by key consumes it all, each step moving on, and every key is either a
// single byte or a zero byte with a scan code.
TEST(KeyParser, StreamOfMixedInputSplitsIntoWholeKeys) {
  const std::string stream =
      "ab" + E + "[A\x7f" + E + "[1;5C" + E + "OP\xc3\xa9" + E + "[99~" + E + "x" + E + "[24~\r";
  std::vector<std::string> keys;
  std::string_view rest = stream;
  while (!rest.empty()) {
    const KeyScan scan = ScanKey(rest, true);
    ASSERT_GT(scan.consumed, 0u);
    if (!scan.key.empty()) keys.push_back(scan.key);
    rest.remove_prefix(scan.consumed);
  }
  const std::vector<std::string> expected{"a",    "b", Ext(72), "\x08",   Ext(77), Ext(59),
                                          "\x82", E,   "x",     Ext(134), "\r"};
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(Printable(keys[i]), Printable(expected[i])) << i;
}

// A key that follows a reply is read as that key, whichever reply it follows, and the replies
// give no key of their own.
TEST(KeyParser, KeysAroundRepliesAreReadAsThemselves) {
  const std::string stream =
      "2" + E + "P1$r0;38:2::1:2:3m" + E + "\\" + "x" + E + "[?64;1;2;6;9;15;16;17;18;21;22;28c" +
      E + "[A" + E + "]11;rgb:0000/0000/0000\a" + E + "x" + E + "_Gi=31;OK" + E + "\\" + "\r";
  std::vector<std::string> keys;
  std::string_view rest = stream;
  while (!rest.empty()) {
    const KeyScan scan = ScanKey(rest, false);
    ASSERT_GT(scan.consumed, 0u) << "waits at " << stream.size() - rest.size();
    if (!scan.key.empty()) keys.push_back(scan.key);
    rest.remove_prefix(scan.consumed);
  }
  const std::vector<std::string> expected{"2", "x", Ext(72), E, "x", "\r"};
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(Printable(keys[i]), Printable(expected[i])) << i;
}

// A control string that an Esc breaks off ends there, as it does in a terminal: the key whose
// sequence that Esc begins is still read, and so is the key after it.
TEST(KeyParser, AnEscBreaksAControlStringOffBeforeTheKeyItStarts) {
  const std::string stream = E + "P1$r0;38:2" + E + "[A" + "z";
  const KeyScan broken = ScanKey(stream, false);
  EXPECT_EQ(broken.consumed, 11u);
  EXPECT_EQ(broken.key, "");
  const KeyScan up = ScanKey(std::string_view(stream).substr(broken.consumed), false);
  EXPECT_EQ(Printable(up.key), Printable(Ext(72)));
  EXPECT_EQ(up.consumed, 3u);
}

}  // namespace
