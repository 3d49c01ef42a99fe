// The round of questions at start, end to end: the real demo binary on a pseudo-terminal that
// answers as a given terminal would (or not at all), the questions asked where they are wanted, the
// colour tier read back from the SGR sequences it draws with, keys typed during the round, and the
// starts that are refused before the terminal is touched (TERM=dumb, a wrong command line).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/Pty.h"
#include "tools/VtermScreen.h"

namespace {

// Spelt out here rather than taken from the demo's headers: these are the bytes a terminal gets,
// and the replies below answer exactly them: kitty's graphics query, the cell size in pixels, the
// largest sixel image (XTSMGRAPHICS), a 24-bit colour 1, 2, 3 with DECRQSS for SGR, and DA1, which
// closes every round.
const std::string KittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
const std::string CellQuery = "\x1b[16t\x1b[?2;4;0S";
const std::string ColorQuestions = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
const std::string Da1Query = "\x1b]11;?\x1b\\\x1b[c";  // the default background, then DA1
const std::string FullRound = KittyQuery + CellQuery + ColorQuestions + Da1Query;
// Where kitty's query may not go (tmux).
const std::string RoundWithoutKitty = CellQuery + ColorQuestions + Da1Query;
// Where the colours are settled (COLORTERM, --colors) and the images are not.
const std::string ImageRound = KittyQuery + CellQuery + Da1Query;
// Where no image is to be shown (a character view chosen, GNU screen, the Linux console).
const std::string ColorRound = ColorQuestions + Da1Query;
const std::string NoRound;

constexpr std::string_view Menu = "Enter your choise:";
// The cursor hidden: the block screen has begun (the menu, on the same screen, shows it).
constexpr std::string_view BlockScreen = "\x1b[?25l";
constexpr std::string_view FrameEnd = "\x1b[?2026l";
constexpr double StartSeconds = 5.0;  // generous for a sanitizer build on a busy machine
constexpr double EndSeconds = 5.0;

// The demo waits this long for replies that never come (long enough for a round trip over a
// remote link); the menu must follow within the allowance, whatever the machine's noise adds.
constexpr double QueryLimitSeconds = 0.5;
constexpr double MenuAllowanceSeconds = QueryLimitSeconds + 0.2;
// A terminal that answers ends the wait with its DA1 reply: the menu then comes well before the
// limit would have passed.
constexpr double AnsweredMenuSeconds = 0.09;

// The answers of the terminals the demo meets: the SGR state with the colour given back (or not),
// and the device attributes that close the round.
constexpr char XtermSgr[] = "\x1bP1$r0;38:2::1:2:3m\x1b\\";
constexpr char XtermDa1[] = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
// xterm's default background, as it answers OSC 11; and what the demo sets while it shows.
constexpr char XtermBackground[] = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
constexpr std::string_view BlackBackground = "\x1b]11;rgb:0000/0000/0000\x1b\\";
constexpr char KittySgr[] = "\x1bP1$r38:2:1:2:3m\x1b\\";
constexpr char KittyDa1[] = "\x1b[?62;c";
constexpr char XtermJsSgr[] = "\x1bP1$r0m\x1b\\";
constexpr char XtermJsDa1[] = "\x1b[?1;2c";
// The image replies, as measured: kitty 0.26.5's answer and cell size, xterm 379 -ti vt340's DA1
// with sixel, and mlterm 3.9.0's whole answer.
constexpr char KittyOk[] = "\x1b_Gi=31;OK\x1b\\";
constexpr char KittyCell[] = "\x1b[6;18;9t";
constexpr char Vt340Da1[] = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
constexpr char MltermAnswer[] =
    "\x1b[6;19;10t\x1bP1$r0;38;5;16m\x1b\\\x1b[?63;1;2;3;4;6;7;15;18;22;29c";

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void SleepUntil(double seconds) {
  const double left = seconds - Now();
  if (left > 0) {
    const timespec pause{0, static_cast<long>(left * 1e9)};
    nanosleep(&pause, nullptr);
  }
}

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

enum class Tier { Ansi16, Indexed256, TrueColor };

const char* TierName(Tier tier) {
  switch (tier) {
    case Tier::Ansi16: return "16 colours";
    case Tier::Indexed256: return "256 colours";
    case Tier::TrueColor: return "24-bit colour";
  }
  return "?";
}

// Black paper, as each tier writes it: what every screen is cleared with.
const char* BlackPaper(Tier tier) {
  switch (tier) {
    case Tier::Ansi16: return "40";
    case Tier::Indexed256: return "48;5;16";
    case Tier::TrueColor: return "48;2;0;0;0";
  }
  return "?";
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The colours set by the SGR sequences in `output`, one entry per colour: "38;5;248",
// "48;2;0;0;0", "40". Parameters that set no colour (reset, blink, the default colours) are left
// out; anything this reading does not know is kept as it stands, so that it fails every tier.
std::vector<std::string> SgrColors(std::string_view output) {
  std::vector<std::string> colors;
  size_t at = 0;
  while ((at = output.find("\x1b[", at)) != std::string_view::npos) {
    size_t end = at + 2;
    while (end < output.size() && output[end] >= 0x30 && output[end] <= 0x3F) {
      ++end;
    }
    if (end >= output.size() || output[end] != 'm') {
      at = end;
      continue;
    }
    std::vector<std::string> parameters;
    std::istringstream list(std::string(output.substr(at + 2, end - at - 2)));
    for (std::string parameter; std::getline(list, parameter, ';');) {
      parameters.push_back(parameter);
    }
    for (size_t i = 0; i < parameters.size(); ++i) {
      const std::string& parameter = parameters[i];
      if ((parameter == "38" || parameter == "48") && i + 1 < parameters.size()) {
        const size_t count = parameters[i + 1] == "2" ? 5 : parameters[i + 1] == "5" ? 3 : 2;
        std::string color = parameter;
        for (size_t j = i + 1; j < i + count && j < parameters.size(); ++j) {
          color += ";" + parameters[j];
        }
        colors.push_back(color);
        i += count - 1;
        continue;
      }
      const bool number =
          !parameter.empty() && parameter.find_first_not_of("0123456789") == std::string::npos;
      const int value = number ? std::stoi(parameter) : -1;
      // 22, normal intensity, comes before a dim foreground on the Linux console.
      if (value == 0 || value == 5 || value == 22 || value == 25 || value == 39 || value == 49 ||
          parameter.empty()) {
        continue;
      }
      colors.push_back(parameter);
    }
    at = end + 1;
  }
  return colors;
}

std::optional<Tier> TierOf(const std::string& color) {
  if (color.starts_with("38;5;") || color.starts_with("48;5;")) {
    return Tier::Indexed256;
  }
  if (color.starts_with("38;2;") || color.starts_with("48;2;")) {
    return Tier::TrueColor;
  }
  if (color.find_first_not_of("0123456789") == std::string::npos) {
    const int value = std::stoi(color);
    if (InRange(value, 30, 37) || InRange(value, 40, 47) || InRange(value, 90, 97) ||
        InRange(value, 100, 107)) {
      return Tier::Ansi16;
    }
  }
  return std::nullopt;
}

// Every colour drawn with after `from` is of `tier`, and the black paper that the screens are
// cleared with is among them in that tier's form.
void ExpectTier(const std::string& output, size_t from, Tier tier) {
  const std::vector<std::string> colors = SgrColors(std::string_view(output).substr(from));
  ASSERT_FALSE(colors.empty()) << "no colours drawn";
  std::set<std::string> foreign;
  for (const std::string& color : colors) {
    if (TierOf(color) != tier) {
      foreign.insert(color);
    }
  }
  std::string listed;
  for (const std::string& color : foreign) {
    listed += " " + color;
  }
  EXPECT_TRUE(foreign.empty()) << "expected " << TierName(tier) << ", also drawn with:" << listed;
  ASSERT_NE(output.find(BlockScreen, from), std::string::npos) << "no block screen";
  EXPECT_NE(std::find(colors.begin(), colors.end(), BlackPaper(tier)), colors.end())
      << "no black paper as " << BlackPaper(tier);
}

// The screen just before the block screen: the menu once, and nothing else. A reply byte
// taken for a key would print the menu again, and one echoed would stand there as text ("$r",
// "64;1").
void ExpectOnlyTheMenu(const std::string& output) {
  // The refresh that clears the screen for the blocks and hides the cursor.
  const size_t alternate = output.rfind("\x1b[?2026h", output.find(BlockScreen));
  ASSERT_NE(alternate, std::string::npos);
  VtermScreen screen(50, 80);
  screen.Feed(std::string_view(output).substr(0, alternate));
  const std::vector<std::string> menu = {std::string(Menu), "(1) No screen.", "(2) No sound."};
  for (int row = 1; row <= screen.Rows(); ++row) {
    const std::string text = screen.RowText(row);
    EXPECT_EQ(text, row <= 3 ? menu[static_cast<size_t>(row - 1)] : "") << "row " << row;
  }
}

// Each question stands in the output before the menu exactly when the round holds it.
void ExpectOnlyTheseQuestions(const std::string& beforeMenu, const std::string& round) {
  for (const std::string& question : {KittyQuery, CellQuery, ColorQuestions, Da1Query}) {
    const bool asked = beforeMenu.find(question) != std::string::npos;
    const bool wanted = round.find(question) != std::string::npos;
    EXPECT_EQ(asked, wanted) << (wanted ? "not asked: " : "asked although not wanted: ")
                             << question.substr(1);
  }
}

struct ColorCase {
  const char* name;
  std::optional<std::string> term;
  std::vector<std::string> environment;
  std::vector<std::string> arguments;
  std::string round;  // the questions the demo sends: NoRound for none
  // Written once the query has come and at least 10 ms have passed since the start, each piece
  // 10 ms after the one before; empty for a terminal that answers nothing.
  std::vector<std::string> answer;
  bool keyInAnswer;  // the "2" that starts the pictures is among the answer's bytes
  Tier tier;
  // When the answer's first piece is written, from the start: later over a remote link.
  double answerAtSeconds = 0.01;
};

void PrintTo(const ColorCase& c, std::ostream* out) { *out << c.name; }

// Whether the answer holds a DA1 reply, the one that closes the round.
bool AnswerCloses(const ColorCase& c) {
  return std::any_of(c.answer.begin(), c.answer.end(), [](const std::string& piece) {
    return piece.find("\x1b[?") != std::string::npos;
  });
}

class ColorTier : public ::testing::TestWithParam<ColorCase> {};

// From the start to the key stop on the block screen: the query (or none), the menu on time,
// every colour in the tier the terminal earned, and the terminal given back.
TEST_P(ColorTier, DrawsInTheTierTheTerminalEarned) {
  const ColorCase& c = GetParam();
  PtyOptions options;
  options.term = c.term;
  options.environment = c.environment;
  options.arguments = c.arguments;
  const double start = Now();
  PtyProcess pty(options);

  size_t queryEnd = 0;
  double querySeen = 0;
  const bool queried = !c.round.empty();
  if (queried) {
    ASSERT_TRUE(pty.WaitForOutput(c.round, StartSeconds)) << "no round; output: " << pty.Output();
    querySeen = Now();
    queryEnd = pty.Output().find(c.round) + c.round.size();
    SleepUntil(start + c.answerAtSeconds);
    for (size_t piece = 0; piece < c.answer.size(); ++piece) {
      if (piece > 0) {
        SleepUntil(Now() + 0.01);
      }
      ASSERT_TRUE(pty.Send(c.answer[piece]));
    }
  }
  const bool menuShown = pty.WaitFor(
      [&](const std::string& output) {
        const size_t menu = output.find(Menu);
        return menu != std::string::npos && output.find(FrameEnd, menu) != std::string::npos;
      },
      StartSeconds);
  const double menuSeen = Now();
  ASSERT_TRUE(menuShown) << "no menu; output: " << pty.Output();
  const std::string& output = pty.Output();
  ExpectOnlyTheseQuestions(output.substr(0, output.find(Menu)), c.round);
  if (queried) {
    EXPECT_LT(output.find(c.round), output.find(Menu)) << "the round came after the menu";
    if (!AnswerCloses(c)) {
      EXPECT_GE(menuSeen - start, QueryLimitSeconds)
          << "the terminal had no time to answer: menu after " << menuSeen - start << " s";
      EXPECT_LT(menuSeen - start, MenuAllowanceSeconds)
          << "the menu came late: after " << menuSeen - start << " s";
    } else {
      EXPECT_LT(menuSeen - querySeen, c.answerAtSeconds + AnsweredMenuSeconds)
          << "the answer did not end the wait: menu " << menuSeen - querySeen
          << " s after the query";
    }
  }

  if (!c.keyInAnswer) {
    ASSERT_TRUE(pty.Send("2"));
  }
  ASSERT_TRUE(pty.WaitForOutput(BlockScreen, StartSeconds)) << "no block screen";
  ASSERT_TRUE(pty.Send("x"));
  const std::optional<int> status = pty.WaitForExit(EndSeconds);
  ASSERT_TRUE(status.has_value()) << "still running after the key stop";
  EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
  ExpectTerminalGivenBack(pty);
  ExpectTier(pty.Output(), queryEnd, c.tier);
  ExpectOnlyTheMenu(pty.Output());
  // Where the terminal named its default background, it is black while the demo shows and named
  // again before the normal screen comes back; elsewhere it is never touched.
  const bool backgroundNamed = std::any_of(c.answer.begin(), c.answer.end(), [](const auto& piece) {
    return piece.find(XtermBackground) != std::string::npos;
  });
  const size_t black = pty.Output().find(BlackBackground);
  EXPECT_EQ(black != std::string::npos, backgroundNamed);
  if (backgroundNamed) {
    const size_t named = pty.Output().rfind(XtermBackground);
    EXPECT_GT(named, black);
    EXPECT_LT(named, pty.Output().rfind("\x1b[?1049l"));
  }
}

const std::vector<std::string> None;

INSTANTIATE_TEST_SUITE_P(
    Terminals, ColorTier,
    ::testing::Values(
        ColorCase{
            "Silent256Color", "xterm-256color", None, None, FullRound, {}, false, Tier::Indexed256},
        ColorCase{"SilentXterm", "xterm", None, None, FullRound, {}, false, Tier::Ansi16},
        ColorCase{"SilentNoTerm", std::nullopt, None, None, FullRound, {}, false, Tier::Ansi16},
        ColorCase{"Xterm",
                  "xterm-256color",
                  None,
                  None,
                  FullRound,
                  {std::string(XtermSgr) + XtermDa1},
                  false,
                  Tier::TrueColor},
        ColorCase{"XtermPlainTerm",
                  "xterm",
                  None,
                  None,
                  FullRound,
                  {std::string(XtermSgr) + XtermBackground + XtermDa1},
                  false,
                  Tier::TrueColor},
        ColorCase{"Kitty",
                  "xterm-kitty",
                  None,
                  None,
                  FullRound,
                  {std::string(KittySgr) + KittyDa1},
                  false,
                  Tier::TrueColor},
        ColorCase{"XtermJs",
                  "xterm-256color",
                  None,
                  None,
                  FullRound,
                  {std::string(XtermJsSgr) + XtermJsDa1},
                  false,
                  Tier::Indexed256},
        // Over ssh to the far side of the world the answer takes a third of a second.
        ColorCase{"XtermFarAway",
                  "xterm-256color",
                  None,
                  None,
                  FullRound,
                  {std::string(XtermSgr) + XtermDa1},
                  false,
                  Tier::TrueColor,
                  0.35},
        // The reply comes in pieces, cut inside the control string: it is read as one.
        ColorCase{"XtermInPieces",
                  "xterm-256color",
                  None,
                  None,
                  FullRound,
                  {"\x1bP1$r0;38:2:", ":1:2:3m\x1b", std::string("\\") + XtermDa1},
                  false,
                  Tier::TrueColor},
        // Keys typed during the query: before any reply, and between the replies.
        ColorCase{"KeyBeforeSilence",
                  "xterm-256color",
                  None,
                  None,
                  FullRound,
                  {"2"},
                  true,
                  Tier::Indexed256},
        ColorCase{"KeyBeforeXterm",
                  "xterm-256color",
                  None,
                  None,
                  FullRound,
                  {"2", std::string(XtermSgr) + XtermDa1},
                  true,
                  Tier::TrueColor},
        ColorCase{"KeyAmidXterm",
                  "xterm-256color",
                  None,
                  None,
                  FullRound,
                  {std::string(XtermSgr) + "2" + XtermDa1},
                  true,
                  Tier::TrueColor},
        // What the environment or the command line settles is not asked; the images still are.
        ColorCase{"ColorTermTruecolor",
                  "xterm-256color",
                  {"COLORTERM=truecolor"},
                  None,
                  ImageRound,
                  {},
                  false,
                  Tier::TrueColor},
        ColorCase{"TermDirect", "xterm-direct", None, None, ImageRound, {}, false, Tier::TrueColor},
        ColorCase{"Forced16",
                  "xterm-256color",
                  None,
                  {"--colors", "16"},
                  ImageRound,
                  {},
                  false,
                  Tier::Ansi16},
        ColorCase{"Forced256",
                  "xterm",
                  None,
                  {"--colors", "256"},
                  ImageRound,
                  {},
                  false,
                  Tier::Indexed256},
        // A 24-bit COLORTERM loses to the user's choice too.
        ColorCase{"Forced256OverTruecolor",
                  "xterm",
                  {"COLORTERM=truecolor"},
                  {"--colors=256"},
                  ImageRound,
                  {},
                  false,
                  Tier::Indexed256},
        // The image replies are replies too: kitty's whole round, xterm -ti vt340 and mlterm as
        // measured, and a key typed between two of them.
        ColorCase{"KittyWholeRound",
                  "xterm-kitty",
                  None,
                  None,
                  FullRound,
                  {std::string(KittyOk) + KittyCell + KittySgr + KittyDa1},
                  false,
                  Tier::TrueColor},
        ColorCase{"KittyInPieces",
                  "xterm-kitty",
                  None,
                  None,
                  FullRound,
                  {"\x1b_Gi=31;O", "K\x1b\\\x1b[6;18", std::string(";9t") + KittySgr + KittyDa1},
                  false,
                  Tier::TrueColor},
        ColorCase{"XtermVt340",
                  "xterm",
                  None,
                  None,
                  FullRound,
                  {std::string(XtermSgr) + Vt340Da1},
                  false,
                  Tier::TrueColor},
        // mlterm reports the colour it was given as a 256-colour entry, whatever TERM says.
        ColorCase{
            "Mlterm", "mlterm", None, None, FullRound, {MltermAnswer}, false, Tier::Indexed256},
        ColorCase{"MltermAsXterm",
                  "xterm",
                  None,
                  None,
                  FullRound,
                  {MltermAnswer},
                  false,
                  Tier::Indexed256},
        ColorCase{"KeyAmidKitty",
                  "xterm-kitty",
                  None,
                  None,
                  FullRound,
                  {std::string(KittyOk) + "2" + KittyCell + KittySgr + KittyDa1},
                  true,
                  Tier::TrueColor},
        // The pixel view asks as auto does; a character view chosen asks nothing about images.
        ColorCase{"PixelView",
                  "xterm",
                  None,
                  {"--view", "pixel"},
                  FullRound,
                  {std::string(XtermSgr) + Vt340Da1},
                  false,
                  Tier::TrueColor},
        ColorCase{"HalfView",
                  "xterm",
                  None,
                  {"--view=half"},
                  ColorRound,
                  {std::string(XtermSgr) + XtermDa1},
                  false,
                  Tier::TrueColor},
        ColorCase{"Forced16FullView",
                  "xterm-256color",
                  None,
                  {"--colors", "16", "--view", "full"},
                  NoRound,
                  {},
                  false,
                  Tier::Ansi16},
        // tmux would take kitty's query for a pane title; GNU screen and the Linux console are
        // not asked about images at all.
        ColorCase{"Tmux",
                  "tmux-256color",
                  {"TMUX=/tmp/tmux-0/default,1,0"},
                  None,
                  RoundWithoutKitty,
                  {"\x1b[?1;2c"},
                  false,
                  Tier::Indexed256},
        ColorCase{"GnuScreen",
                  "screen",
                  {"STY=1234.pts-0.host"},
                  None,
                  ColorRound,
                  {"\x1b[?1;2c"},
                  false,
                  Tier::Ansi16},
        ColorCase{"LinuxConsole", "linux", None, None, ColorRound, {}, false, Tier::Ansi16}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  std::optional<std::string> term;
  std::vector<std::string> arguments;
  int exitCode;
  std::vector<std::string> named;  // words the line on stderr must hold
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusedStart : public ::testing::TestWithParam<RefusalCase> {};

// A start that cannot go on ends at once with one line on stderr, before the terminal is touched:
// nothing is written to it, and its modes are as they were.
TEST_P(RefusedStart, EndsAtOnceWithOneLineAndLeavesTheTerminalAlone) {
  const RefusalCase& c = GetParam();
  PtyOptions options;
  options.term = c.term;
  options.arguments = c.arguments;
  options.stderrToFile = true;
  const double start = Now();
  PtyProcess pty(options);
  const std::optional<int> status = pty.WaitForExit(EndSeconds);
  const double seconds = Now() - start;
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(ExitedWith(*status, c.exitCode)) << DescribeStatus(*status);
  // Well under the query's wait: nothing was asked or waited for.
  EXPECT_LT(seconds, 0.5);
  EXPECT_EQ(pty.Output(), "");
  ExpectTerminalGivenBack(pty);

  std::ifstream file(pty.StderrFile(), std::ios::binary);
  const std::string standardError((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  ASSERT_FALSE(standardError.empty());
  EXPECT_EQ(standardError.find('\n'), standardError.size() - 1) << standardError;
  for (const std::string& word : c.named) {
    EXPECT_NE(standardError.find(word), std::string::npos) << standardError;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, RefusedStart,
    ::testing::Values(
        RefusalCase{"DumbTerminal", "dumb", {}, 255, {"TERM", "dumb"}},
        RefusalCase{
            "BadColors", "xterm-256color", {"--colors", "purple"}, 2, {"--colors", "purple"}},
        RefusalCase{"UnknownArgument", "xterm-256color", {"--bogus"}, 2, {"--bogus"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
