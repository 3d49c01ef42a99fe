// The page's keys as the PC's: characters through code page 437, Ctrl with letters, every named
// key giving exactly what the terminal's key parser gives for the bytes a terminal sends, and the
// digits of the top row on any layout.
#include "web/PageKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/KeyParser.h"

namespace {

std::string Bytes(const std::string& key) {
  std::string text;
  for (const unsigned char byte : key) text += std::to_string(byte) + " ";
  return text;
}

TEST(PageKeys, CharactersAreTheirCodePage437Bytes) {
  struct Case {
    std::string key;
    bool control;
    std::string pc;
  };
  const std::vector<Case> cases = {
      {"2", false, "2"},           {"1", false, "1"},     {"x", false, "x"},
      {" ", false, " "},           {"~", false, "~"},     {"\u00E9", false, "\x82"},  // é
      {"\u00A3", false, "\x9C"},                                                      // £
      {"\u20AC", false, "?"},  // the euro sign is no PC character
      {"a", true, "\x01"},         {"Z", true, "\x1A"},   {"2", true, "2"},
      {"Shift", false, ""},        {"Control", true, ""}, {"Dead", false, ""},
      {"Unidentified", false, ""}, {"ab", false, ""},     {"", false, ""},
      {"\xC3", false, ""},  // a cut-off UTF-8 character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bytes(PcKeyOf({c.key, "", c.control})), Bytes(c.pc))
        << c.key << " ctrl " << c.control;
  }
}

TEST(PageKeys, NamedKeysGiveWhatATerminalsBytesGive) {
  struct Case {
    std::string key;
    std::string terminalBytes;
  };
  const std::vector<Case> cases = {
      {"Enter", "\r"},          {"Tab", "\t"},           {"Backspace", "\x7F"},
      {"Escape", "\x1B"},       {"ArrowUp", "\x1B[A"},   {"ArrowDown", "\x1B[B"},
      {"ArrowRight", "\x1B[C"}, {"ArrowLeft", "\x1B[D"}, {"Home", "\x1B[H"},
      {"End", "\x1B[F"},        {"PageUp", "\x1B[5~"},   {"PageDown", "\x1B[6~"},
      {"Insert", "\x1B[2~"},    {"Delete", "\x1B[3~"},   {"F1", "\x1BOP"},
      {"F2", "\x1BOQ"},         {"F3", "\x1BOR"},        {"F4", "\x1BOS"},
      {"F5", "\x1B[15~"},       {"F6", "\x1B[17~"},      {"F7", "\x1B[18~"},
      {"F8", "\x1B[19~"},       {"F9", "\x1B[20~"},      {"F10", "\x1B[21~"},
      {"F11", "\x1B[23~"},      {"F12", "\x1B[24~"},
  };
  for (const Case& c : cases) {
    const KeyScan scan = ScanKey(c.terminalBytes, true);
    ASSERT_FALSE(scan.key.empty()) << c.key;
    EXPECT_EQ(Bytes(PcKeyOf({c.key, c.key})), Bytes(scan.key)) << c.key;
  }
}

// The keys of the top row by their place where the layout puts no digit on them without Shift or
// AltGr; their shifted and AltGr symbols, and every other key, by what they give.
TEST(PageKeys, TopRowKeysAreTheirDigitsOnAnyLayout) {
  struct Case {
    PageKey key;
    std::string pc;
  };
  const std::vector<Case> cases = {
      {{"2", "Digit2"}, "2"},                       // US, German: the digit itself
      {{"\u00E9", "Digit2"}, "2"},                  // French, unshifted: é
      {{"&", "Digit1"}, "1"},                       // French, unshifted
      {{"\u011B", "Digit2"}, "2"},                  // Czech, unshifted: ě
      {{"2", "Digit2", false, true}, "2"},          // French, shifted: the digit
      {{"@", "Digit2", false, true}, "@"},          // US, shifted
      {{"~", "Digit2", false, false, true}, "~"},   // French, AltGr
      {{"2", "Digit2", true}, "2"},                 // Ctrl with the digit, as before
      {{"\u00E9", "Digit2", true}, "\x82"},         // Ctrl on the French key: é as the PC has it
      {{"Dead", "Digit2"}, "2"},                    // a dead key on the top row
      {{"q", "KeyA"}, "q"},                         // French: the letter, not its place
      {{"End", "Numpad1"}, std::string{'\0', 79}},  // the keypad without Num Lock
      {{"1", "Numpad1"}, "1"},                      // and with it
      {{"\u00E9", "Digit"}, "\x82"},                // no digit in the place's name
      {{"\u00E9", "DigitX"}, "\x82"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bytes(PcKeyOf(c.key)), Bytes(c.pc))
        << c.key.key << " " << c.key.code << " ctrl " << c.key.control << " shift " << c.key.shift
        << " altgr " << c.key.altGraph;
  }
}

}  // namespace
