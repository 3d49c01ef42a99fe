// The page's keys as the PC's: characters through code page 437, Ctrl with letters, and every
// named key giving exactly what the terminal's key parser gives for the bytes a terminal sends.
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
    EXPECT_EQ(Bytes(PcKeyOf(c.key, c.control)), Bytes(c.pc)) << c.key << " ctrl " << c.control;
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
    EXPECT_EQ(Bytes(PcKeyOf(c.key, false)), Bytes(scan.key)) << c.key;
  }
}

}  // namespace
