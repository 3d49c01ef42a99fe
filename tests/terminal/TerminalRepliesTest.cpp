// The replies to the round of questions at start read out of the input: the answers of real
// terminals, keys typed around them, replies cut off, the round as each set of questions builds it,
// and the round answered by libvterm itself.
#include "terminal/TerminalReplies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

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
  ImageReplies images = {};
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

const std::string XtermRqss = "\x1bP1$r0;38:2::1:2:3m\x1b\\";
const std::string XtermDa1 = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string KittyRqss = "\x1bP1$r38:2:1:2:3m\x1b\\";
const std::string KittyDa1 = "\x1b[?62;c";
const std::string ShortDa1 = "\x1b[?1;2c";
// Measured under Xvfb: xterm 379 -ti vt340 (with and without allowWindowOps, which lets it answer
// ESC [ 16 t) and mlterm 3.9.0, each to the whole round.
const std::string Vt340Da1 = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
const std::string XtermCell = "\x1b[6;13;6t";
const std::string MltermReplies =
    "\x1b[6;19;10t\x1bP1$r0;38;5;16m\x1b\\\x1b[?63;1;2;3;4;6;7;15;18;22;29c";
// kitty 0.26.5's answers to the graphics query and to ESC [ 16 t, measured the same way.
const std::string KittyOk = "\x1b_Gi=31;OK\x1b\\";
const std::string KittyCell = "\x1b[6;18;9t";
const std::string KittyRound = KittyOk + KittyCell + KittyRqss + KittyDa1;
// xterm 379's answers to XTSMGRAPHICS (the largest sixel geometry): -ti vt340 with its default
// maxGraphicSize, and plain xterm, which has no sixel and answers with a failure.
const std::string Vt340Limit = "\x1b[?2;0;1000;1000S";
const std::string XtermNoLimit = "\x1b[?2;3S";

constexpr ImageReplies SixelOnly{true, false, {}};

class Replies : public testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, AreTakenOutOfTheInput) {
  const ReplyCase& c = GetParam();
  const ReplyScan scan = ScanReplies(c.bytes);
  EXPECT_EQ(Visible(scan.keyBytes), Visible(c.keyBytes));
  EXPECT_EQ(scan.sentinelSeen, c.sentinelSeen);
  EXPECT_EQ(scan.trueColorShown, c.trueColorShown);
  EXPECT_EQ(scan.images.sixelListed, c.images.sixelListed);
  EXPECT_EQ(scan.images.kittyAnswered, c.images.kittyAnswered);
  EXPECT_EQ(scan.images.reportedCell, c.images.reportedCell);
  EXPECT_EQ(scan.images.sixelLimit, c.images.sixelLimit);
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
                  false},
        // The image replies.
        ReplyCase{"kitty's whole round", KittyRound, "", true, true, {false, true, {9, 18}}},
        ReplyCase{"xterm -ti vt340", XtermRqss + Vt340Da1, "", true, true, SixelOnly},
        ReplyCase{"xterm -ti vt340 with window ops",
                  XtermCell + XtermRqss + Vt340Da1,
                  "",
                  true,
                  true,
                  {true, false, {6, 13}}},
        ReplyCase{"mlterm", MltermReplies, "", true, false, {true, false, {10, 19}}},
        // The largest sixel image: xterm -ti vt340 gives its limit, plain xterm a failure; the
        // number of colour registers (item 1) is not asked, but is no key either.
        ReplyCase{"xterm -ti vt340's whole round",
                  XtermCell + Vt340Limit + XtermRqss + Vt340Da1,
                  "",
                  true,
                  true,
                  {true, false, {6, 13}, {1000, 1000}}},
        ReplyCase{"a raised limit",
                  "\x1b[?2;0;2000;2000S" + Vt340Da1,
                  "",
                  true,
                  false,
                  {true, false, {}, {2000, 2000}}},
        ReplyCase{"plain xterm's failure", XtermNoLimit + XtermRqss + XtermDa1, "", true, true},
        ReplyCase{"colour registers", "\x1b[?1;0;1024S" + ShortDa1, "", true, false},
        ReplyCase{"a limit beyond any int16_t",
                  "\x1b[?2;0;99999;70000S" + ShortDa1,
                  "",
                  true,
                  false,
                  {false, false, {}, {INT16_MAX, INT16_MAX}}},
        ReplyCase{"limit cut off", "\x1b[?2;0;1000;10", "\x1b[?2;0;1000;10", false, false},
        // Older DA1 forms: after class 1 the numbers are option bits (4: ReGIS graphics), and the
        // VT132's class is 4 itself; neither is sixel. Nor is an attribute 44.
        ReplyCase{"VT100 with the graphics option", "\x1b[?1;4c", "", true, false},
        ReplyCase{"VT132", "\x1b[?4;2c", "", true, false},
        ReplyCase{"attribute 44", "\x1b[?64;1;44c", "", true, false},
        ReplyCase{"sixel after an empty attribute", "\x1b[?62;;4c", "", true, false, SixelOnly},
        // Any answer but OK to the query's id is a no, and answers to other ids are no answers;
        // all of them are replies, not keys.
        ReplyCase{"kitty's error", "\x1b_Gi=31;ENOENT:unsupported\x1b\\" + KittyDa1, "", true,
                  false},
        ReplyCase{"OK to another id", "\x1b_Gi=7;OK\x1b\\" + KittyDa1, "", true, false},
        ReplyCase{"keys between the image replies",
                  "2" + KittyOk + "x" + KittyCell + "\x1b[B" + KittyRqss + KittyDa1,
                  "2x\x1b[B",
                  true,
                  true,
                  {false, true, {9, 18}}},
        // A cell size beyond any int16_t stays at its largest, not wrapped to a negative one.
        ReplyCase{"huge cell size",
                  "\x1b[6;99999;70000t" + ShortDa1,
                  "",
                  true,
                  false,
                  {false, false, {INT16_MAX, INT16_MAX}}},
        // The text area's size (ESC [ 14 t) is not asked for: its reply is no cell size.
        ReplyCase{"text area size", "\x1b[4;900;720t" + ShortDa1, "\x1b[4;900;720t", true, false},
        ReplyCase{"cell size cut off", "\x1b[6;18;", "\x1b[6;18;", false, false},
        ReplyCase{"kitty's answer cut off in its terminator", "\x1b_Gi=31;OK\x1b",
                  "\x1b_Gi=31;OK\x1b", false, false}));

// The default background as the terminals answer it (xterm and mlterm white, alacritty its grey),
// ended by ST or BEL, is kept to be sent back; a name that could carry other sequences is not.
TEST(TerminalReplies, TheDefaultBackgroundIsKeptAsNamed) {
  const struct {
    std::string reply;
    std::string kept;
  } table[] = {
      {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\", "rgb:ffff/ffff/ffff"},
      {"\x1b]11;rgb:1d1d/1f1f/2121\x1b\\", "rgb:1d1d/1f1f/2121"},
      {"\x1b]11;#1d1f21\a", "#1d1f21"},
      {"\x1b]11;rgb:ff/ff/ff\x1b[2J\x1b\\", ""},
      {"\x1b]11;\x1b\\", ""},
      {"\x1b]10;rgb:0000/0000/0000\x1b\\", ""},
  };
  for (const auto& row : table) {
    const ReplyScan scan = ScanReplies("2" + row.reply + ShortDa1 + "x");
    EXPECT_EQ(scan.defaultBackground, row.kept) << Visible(row.reply);
    EXPECT_EQ(Visible(scan.keyBytes), "2x") << Visible(row.reply);
    EXPECT_TRUE(scan.sentinelSeen) << Visible(row.reply);
  }
  // Cut off, it stays as it came until the rest arrives.
  const ReplyScan cut = ScanReplies("\x1b]11;rgb:ffff/ff");
  EXPECT_EQ(Visible(cut.keyBytes), Visible("\x1b]11;rgb:ffff/ff"));
  EXPECT_EQ(cut.defaultBackground, "");
}

// The colour that the SGR report holds: 24 bits in any of the forms terminals use, or a 256-colour
// entry (mlterm's reply), which tells that the terminal takes those codes; neither where the
// request failed, where nothing is reported, or where only another colour form stands.
TEST(TerminalReplies, TheReportedColourTellsTheForm) {
  const struct {
    const char* name;
    std::string reply;
    bool trueColorShown;
    bool indexedColorShown;
  } table[] = {
      {"xterm", XtermRqss, true, false},
      {"kitty", KittyRqss, true, false},
      {"mlterm", "\x1bP1$r0;38;5;16m\x1b\\", false, true},
      {"the colon form of 256 colours", "\x1bP1$r0;38:5:16m\x1b\\", false, true},
      {"xterm.js", "\x1bP1$r0m\x1b\\", false, false},
      {"a 256-colour background only", "\x1bP1$r0;48;5;16m\x1b\\", false, false},
      {"the 16-colour form", "\x1bP1$r0;30m\x1b\\", false, false},
      {"invalid request", "\x1bP0$r0;38;5;16m\x1b\\", false, false},
  };
  for (const auto& row : table) {
    const ReplyScan scan = ScanReplies(row.reply + ShortDa1);
    EXPECT_EQ(scan.trueColorShown, row.trueColorShown) << row.name;
    EXPECT_EQ(scan.indexedColorShown, row.indexedColorShown) << row.name;
    EXPECT_EQ(Visible(scan.keyBytes), "") << row.name;
  }
}

// The replies may come in pieces, and what has come so far is read again after every piece: at
// every cut, the complete replies are gone and everything else, a reply's first part included,
// stays as it came; each reply counts only once it is whole.
TEST(TerminalReplies, EveryCutLeavesThePartOfAReplyAsItCame) {
  struct Piece {
    std::string bytes;
    bool reply;
  };
  const std::vector<std::vector<Piece>> rounds = {
      {{"2", false}, {XtermRqss, true}, {"x", false}, {XtermDa1, true}, {"q", false}},
      {{XtermCell, true}, {"1", false}, {Vt340Limit, true}, {XtermRqss, true}, {Vt340Da1, true}},
      {{"2", false},
       {KittyOk, true},
       {"x", false},
       {KittyCell, true},
       {KittyRqss, true},
       {"\x1b[A", false},
       {KittyDa1, true}},
  };
  for (const std::vector<Piece>& round : rounds) {
    std::string whole;
    for (const Piece& piece : round) whole += piece.bytes;
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
      // What a reader that knew where each piece ends would leave, and the replies it would see.
      std::string expectedKeys;
      std::string wholeReplies;
      size_t at = 0;
      for (const Piece& piece : round) {
        const std::string arrived = piece.bytes.substr(0, cut - std::min(cut, at));
        if (piece.reply && arrived.size() == piece.bytes.size()) {
          wholeReplies += arrived;
        } else {
          expectedKeys += arrived;
        }
        at += piece.bytes.size();
      }
      const ReplyScan scan = ScanReplies(whole.substr(0, cut));
      const ReplyScan expected = ScanReplies(wholeReplies);
      EXPECT_EQ(Visible(scan.keyBytes), Visible(expectedKeys))
          << Visible(whole) << " cut at " << cut;
      EXPECT_EQ(scan.trueColorShown, expected.trueColorShown) << "cut at " << cut;
      EXPECT_EQ(scan.indexedColorShown, expected.indexedColorShown) << "cut at " << cut;
      EXPECT_EQ(scan.sentinelSeen, expected.sentinelSeen) << "cut at " << cut;
      EXPECT_EQ(scan.images.kittyAnswered, expected.images.kittyAnswered) << "cut at " << cut;
      EXPECT_EQ(scan.images.reportedCell, expected.images.reportedCell) << "cut at " << cut;
      EXPECT_EQ(scan.images.sixelLimit, expected.images.sixelLimit) << "cut at " << cut;
    }
  }
}

// The round holds the questions asked for and always ends with DA1, the sentinel; kitty's query
// goes only with the other image question. Spelt out: these are the bytes a terminal gets.
TEST(TerminalReplies, TheRoundHoldsTheQuestionsAskedFor) {
  const std::string kitty = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
  const std::string cell = "\x1b[16t\x1b[?2;4;0S";
  const std::string colors = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
  const std::string da1 = "\x1b]11;?\x1b\\\x1b[c";  // the default background, then DA1
  struct Case {
    bool askColors, askImages, askKitty;
    std::string round;
  };
  const Case cases[] = {
      {true, true, true, kitty + cell + colors + da1},
      {true, true, false, cell + colors + da1},
      {true, false, false, colors + da1},
      {true, false, true, colors + da1},
      {false, true, true, kitty + cell + da1},
      {false, true, false, cell + da1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(StartQuery(c.askColors, c.askImages, c.askKitty)), Visible(c.round))
        << c.askColors << c.askImages << c.askKitty;
  }
}

// What libvterm answers to `query`, and whether its screen stayed empty with the cursor home.
struct VtermAnswer {
  std::string bytes;
  bool screenUntouched = false;
};

VtermAnswer AskLibvterm(const std::string& query) {
  VTerm* vt = vterm_new(24, 80);
  VtermAnswer answer;
  if (vt == nullptr) {
    return answer;
  }
  vterm_set_utf8(vt, 1);
  vterm_output_set_callback(
      vt,
      [](const char* bytes, size_t length, void* user) {
        static_cast<std::string*>(user)->append(bytes, length);
      },
      &answer.bytes);
  vterm_screen_reset(vterm_obtain_screen(vt), 1);
  vterm_input_write(vt, query.data(), query.size());
  VTermScreenCell first{};
  vterm_screen_get_cell(vterm_obtain_screen(vt), VTermPos{0, 0}, &first);
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  vterm_free(vt);
  answer.screenUntouched = first.chars[0] == 0 && cursor.row == 0 && cursor.col == 0;
  return answer;
}

// libvterm keeps 24-bit colours and answers both colour requests, and knows neither image
// question: each round as sent must bring back a reply that reads as 24 bits and no images,
// closed by the sentinel, with nothing left over as keys. Without kitty's query nothing of the
// round shows on its screen; libvterm 0.1.4 prints an APC's text, which
// the demo's first refresh then clears away.
TEST(TerminalReplies, LibvtermAnswersTheRoundWith24BitsAndNoImages) {
  for (const bool askKitty : {false, true}) {
    const VtermAnswer answer = AskLibvterm(StartQuery(true, true, askKitty));
    const ReplyScan scan = ScanReplies(answer.bytes);
    EXPECT_TRUE(scan.trueColorShown) << Visible(answer.bytes);
    EXPECT_TRUE(scan.sentinelSeen) << Visible(answer.bytes);
    EXPECT_EQ(Visible(scan.keyBytes), "") << Visible(answer.bytes);
    EXPECT_FALSE(scan.images.sixelListed || scan.images.kittyAnswered) << Visible(answer.bytes);
    EXPECT_EQ(scan.images.reportedCell, CellPixels{}) << Visible(answer.bytes);
    if (!askKitty) {
      EXPECT_TRUE(answer.screenUntouched);
    }
  }
}

TEST(TerminalReplies, WhereTheImageQuestionsAreAsked) {
  struct Case {
    const char* name;
    ViewChoice view;
    MultiplexerEnvironment environment;
    bool images;
    bool kitty;
  };
  const MultiplexerEnvironment xterm{"xterm-256color", "", ""};
  const char* tmux = "/tmp/tmux-0/default,1,0";
  const char* screen = "1234.pts-0.host";
  const Case cases[] = {
      {"auto", ViewChoice::Auto, xterm, true, true},
      {"pixel", ViewChoice::Pixel, xterm, true, true},
      {"kitty", ViewChoice::Auto, {"xterm-kitty", "", ""}, true, true},
      {"TERM unset", ViewChoice::Auto, {"", "", ""}, true, true},
      // A character view chosen by name shows no image.
      {"wide", ViewChoice::Wide, xterm, false, false},
      {"full", ViewChoice::Full, xterm, false, false},
      {"half", ViewChoice::HalfBlock, xterm, false, false},
      // tmux answers for itself and takes an APC for a pane title.
      {"tmux", ViewChoice::Auto, {"tmux-256color", tmux, ""}, true, false},
      {"tmux named screen", ViewChoice::Auto, {"screen-256color", tmux, ""}, true, false},
      {"tmux TERM, TMUX lost (sudo)", ViewChoice::Auto, {"tmux-256color", "", ""}, true, false},
      // GNU screen, by STY or by its TERM.
      {"screen", ViewChoice::Auto, {"screen", "", screen}, false, false},
      {"screen, TERM set to xterm",
       ViewChoice::Pixel,
       {"xterm-256color", "", screen},
       false,
       false},
      {"screen TERM, STY lost", ViewChoice::Auto, {"screen.xterm-256color", "", ""}, false, false},
      // tmux inside GNU screen: tmux reads the bytes.
      {"tmux inside screen", ViewChoice::Auto, {"tmux-256color", tmux, screen}, true, false},
      // The Linux console prints an APC.
      {"linux", ViewChoice::Auto, {"linux", "", ""}, false, false},
      {"linux-16color", ViewChoice::Pixel, {"linux-16color", "", ""}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageQueryWanted(c.view, c.environment), c.images) << c.name;
    EXPECT_EQ(KittyQueryWanted(c.view, c.environment), c.kitty) << c.name;
  }
}

}  // namespace
