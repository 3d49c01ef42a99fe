// The replies to the colour query read out of the input: the answers of real terminals, keys typed
// around them, replies cut off, and the query answered by libvterm itself.
#include "terminal/TerminalReplies.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

extern "C" {
#include <vterm.h>
}

namespace {

// Control bytes as \xNN, so that a failing row shows what was left.
std::string Visible(std::string_view bytes) {
  std::string text;
  for (const unsigned char byte : bytes) {
    if (byte < 0x20 || byte >= 0x7f) {
      constexpr char digits[] = "0123456789abcdef";
      text += "\\x";
      text += digits[byte >> 4];
      text += digits[byte & 15];
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

struct ReplyCase {
  const char* name;
  std::string bytes;
  std::string keyBytes;
  bool sentinelSeen;
  bool trueColorShown;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

const std::string XtermRqss = "\x1bP1$r0;38:2::1:2:3m\x1b\\";
const std::string XtermDa1 = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string KittyRqss = "\x1bP1$r38:2:1:2:3m\x1b\\";
const std::string KittyDa1 = "\x1b[?62;c";
const std::string ShortDa1 = "\x1b[?1;2c";

class Replies : public testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, AreTakenOutOfTheInput) {
  const ReplyCase& c = GetParam();
  const ReplyScan scan = ScanReplies(c.bytes);
  EXPECT_EQ(Visible(scan.keyBytes), Visible(c.keyBytes));
  EXPECT_EQ(scan.sentinelSeen, c.sentinelSeen);
  EXPECT_EQ(scan.trueColorShown, c.trueColorShown);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Replies,
    testing::Values(
        ReplyCase{"xterm", XtermRqss + XtermDa1, "", true, true},
        ReplyCase{"kitty", KittyRqss + KittyDa1, "", true, true},
        ReplyCase{"semicolon form", "\x1bP1$r0;38;2;1;2;3m\x1b\\" + ShortDa1, "", true, true},
        // xterm.js keeps no colour in its SGR report.
        ReplyCase{"xterm.js", "\x1bP1$r0m\x1b\\" + ShortDa1, "", true, false},
        // A 256-colour terminal reports the colour it made of 1, 2, 3: no 24 bits.
        ReplyCase{"approximated colour", "\x1bP1$r0;38;5;16m\x1b\\" + ShortDa1, "", true, false},
        // tmux and screen do not answer DECRQSS at all; their DA1 closes the round.
        ReplyCase{"tmux or screen", ShortDa1, "", true, false},
        ReplyCase{"no answer", "", "", false, false},
        // "0$r" is the terminal saying the request was invalid, whatever follows it.
        ReplyCase{"invalid request", "\x1bP0$r\x1b\\" + ShortDa1, "", true, false},
        ReplyCase{"invalid request with the colour", "\x1bP0$r38:2::1:2:3m\x1b\\" + ShortDa1, "",
                  true, false},
        // Keys typed meanwhile stay, in their order, escape sequences whole.
        ReplyCase{"keys before, between and after", "2" + XtermRqss + "x" + XtermDa1 + "q", "2xq",
                  true, true},
        ReplyCase{"cursor keys around the replies", "\x1b[A" + KittyRqss + "\x1bOB" + KittyDa1,
                  "\x1b[A\x1bOB", true, true},
        // Other reports (here DECRPM) are no replies to this query: the key parser drops them.
        ReplyCase{"another report", "\x1b[?2026;2$y" + ShortDa1, "\x1b[?2026;2$y", true, false},
        // Cut off at the end: the part stays until the rest arrives.
        ReplyCase{"DA1 cut off", XtermRqss + "\x1b[?64;1;2", "\x1b[?64;1;2", false, true},
        ReplyCase{"DECRQSS cut off", "a\x1bP1$r0;38:2::1", "a\x1bP1$r0;38:2::1", false, false},
        ReplyCase{"DECRQSS cut off in its terminator", "\x1bP1$r0m\x1b", "\x1bP1$r0m\x1b", false,
                  false}));

// The replies may come in pieces, and what has come so far is read again after every piece: at
// every cut, the complete replies are gone and everything else, a reply's first part included,
// stays as it came; 24 bits and the sentinel count only once their reply is whole.
TEST(TerminalReplies, EveryCutLeavesThePartOfAReplyAsItCame) {
  const std::string whole = "2" + XtermRqss + "x" + XtermDa1 + "q";
  const size_t rqssAt = 1;
  const size_t da1At = rqssAt + XtermRqss.size() + 1;
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    const bool rqssWhole = cut >= rqssAt + XtermRqss.size();
    const bool da1Whole = cut >= da1At + XtermDa1.size();
    std::string expected = whole.substr(0, cut);
    if (da1Whole) expected.erase(da1At, XtermDa1.size());
    if (rqssWhole) expected.erase(rqssAt, XtermRqss.size());
    const ReplyScan scan = ScanReplies(whole.substr(0, cut));
    EXPECT_EQ(Visible(scan.keyBytes), Visible(expected)) << "cut at " << cut;
    EXPECT_EQ(scan.trueColorShown, rqssWhole) << "cut at " << cut;
    EXPECT_EQ(scan.sentinelSeen, da1Whole) << "cut at " << cut;
  }
}

// libvterm keeps 24-bit colours and answers both requests: the query as sent must bring back a
// reply that reads as 24 bits, closed by the sentinel, with nothing left over as keys.
TEST(TerminalReplies, LibvtermAnswersTheQueryWith24Bits) {
  VTerm* vt = vterm_new(24, 80);
  ASSERT_NE(vt, nullptr);
  vterm_set_utf8(vt, 1);
  std::string answer;
  vterm_output_set_callback(
      vt,
      [](const char* bytes, size_t length, void* user) {
        static_cast<std::string*>(user)->append(bytes, length);
      },
      &answer);
  vterm_screen_reset(vterm_obtain_screen(vt), 1);
  vterm_input_write(vt, ColorQuery.data(), ColorQuery.size());
  vterm_free(vt);
  const ReplyScan scan = ScanReplies(answer);
  EXPECT_TRUE(scan.trueColorShown) << Visible(answer);
  EXPECT_TRUE(scan.sentinelSeen) << Visible(answer);
  EXPECT_EQ(Visible(scan.keyBytes), "") << Visible(answer);
}

}  // namespace
