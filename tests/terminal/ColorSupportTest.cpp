// The colour-support decision (environment, replies and the user's choice), the reading of
// --colors values, the 256-colour entries of the VGA colours, and the colour codes of all three
// modes, as tables.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "pc/Vga.h"
#include "terminal/ColorSupport.h"
#include "terminal/Palette256.h"
#include "terminal/TerminalRenderer.h"

namespace {

const char* ModeName(ColorMode mode) {
  switch (mode) {
    case ColorMode::Ansi16: return "16";
    case ColorMode::Indexed256: return "256";
    case ColorMode::TrueColor: return "24bit";
    case ColorMode::Ansi16DimBackgrounds: return "16 on dim backgrounds";
  }
  return "?";
}

struct DecisionCase {
  const char* name;
  const char* colorTerm;
  const char* term;
  ColorReplies replies;  // what the terminal's reply reported back
  ColorChoice choice;
  ColorMode expected;
};

constexpr ColorReplies NoReply{};
constexpr ColorReplies TrueColorReply{true, false};
// The 256-colour form of the colour it was given (mlterm: "0;38;5;16").
constexpr ColorReplies IndexedReply{false, true};

// Terminals as they are met: the environment they set, what they answer, what the user asked.
constexpr DecisionCase Decisions[] = {
    // xterm sets TERM=xterm and no COLORTERM: only its reply tells that it keeps 24 bits.
    {"xterm, no reply", "", "xterm", NoReply, ColorChoice::Auto, ColorMode::Ansi16},
    {"xterm, 24-bit reply", "", "xterm", TrueColorReply, ColorChoice::Auto, ColorMode::TrueColor},
    // Multiplexers and terminals that name 256 colours in TERM and do not answer in 24 bits.
    {"tmux-256color", "", "tmux-256color", NoReply, ColorChoice::Auto, ColorMode::Indexed256},
    {"screen-256color", "", "screen-256color", NoReply, ColorChoice::Auto, ColorMode::Indexed256},
    {"rxvt-unicode-256color", "", "rxvt-unicode-256color", NoReply, ColorChoice::Auto,
     ColorMode::Indexed256},
    {"st-256color", "", "st-256color", NoReply, ColorChoice::Auto, ColorMode::Indexed256},
    {"xterm-256color", "", "xterm-256color", NoReply, ColorChoice::Auto, ColorMode::Indexed256},
    // A reply showing 24 bits outranks the 256 colours that TERM names.
    {"xterm-256color, 24-bit reply", "", "xterm-256color", TrueColorReply, ColorChoice::Auto,
     ColorMode::TrueColor},
    // A reply in the 256-colour form gives that tier whatever TERM says (mlterm sets
    // TERM=xterm), but not over 24 bits declared, nor over the user's choice.
    {"mlterm: xterm, 256-colour reply", "", "xterm", IndexedReply, ColorChoice::Auto,
     ColorMode::Indexed256},
    {"screen, 256-colour reply", "", "screen", IndexedReply, ColorChoice::Auto,
     ColorMode::Indexed256},
    {"TERM unset, 256-colour reply", "", "", IndexedReply, ColorChoice::Auto,
     ColorMode::Indexed256},
    {"COLORTERM=truecolor, 256-colour reply", "truecolor", "xterm", IndexedReply, ColorChoice::Auto,
     ColorMode::TrueColor},
    {"--colors 16 over a 256-colour reply", "", "xterm", IndexedReply, ColorChoice::Ansi16,
     ColorMode::Ansi16},
    // TERM entries with direct colour, and COLORTERM over a TERM of fewer colours.
    {"xterm-direct", "", "xterm-direct", NoReply, ColorChoice::Auto, ColorMode::TrueColor},
    {"tmux-direct", "", "tmux-direct", NoReply, ColorChoice::Auto, ColorMode::TrueColor},
    {"COLORTERM=truecolor, xterm-256color", "truecolor", "xterm-256color", NoReply,
     ColorChoice::Auto, ColorMode::TrueColor},
    {"COLORTERM=24bit, screen", "24bit", "screen", NoReply, ColorChoice::Auto,
     ColorMode::TrueColor},
    // Neither 256 colours nor 24 bits named anywhere.
    {"screen", "", "screen", NoReply, ColorChoice::Auto, ColorMode::Ansi16},
    {"TERM unset", "", "", NoReply, ColorChoice::Auto, ColorMode::Ansi16},
    // The Linux console's 16 colours have only the dim eight as backgrounds, and it shows no more
    // whatever COLORTERM says; a tier above 16 chosen is taken as chosen.
    {"linux console", "", "linux", NoReply, ColorChoice::Auto, ColorMode::Ansi16DimBackgrounds},
    {"linux-16color", "", "linux-16color", NoReply, ColorChoice::Auto,
     ColorMode::Ansi16DimBackgrounds},
    {"linux console, COLORTERM=truecolor", "truecolor", "linux", TrueColorReply, ColorChoice::Auto,
     ColorMode::Ansi16DimBackgrounds},
    {"--colors 16 on the linux console", "", "linux", NoReply, ColorChoice::Ansi16,
     ColorMode::Ansi16DimBackgrounds},
    {"--colors 256 on the linux console", "", "linux", NoReply, ColorChoice::Indexed256,
     ColorMode::Indexed256},
    {"linuxlike is no console", "", "linuxlike", NoReply, ColorChoice::Auto, ColorMode::Ansi16},
    // The user's choice outranks everything the terminal says, upwards and downwards.
    {"--colors 16 over 24 bits everywhere", "truecolor", "xterm-direct", TrueColorReply,
     ColorChoice::Ansi16, ColorMode::Ansi16},
    {"--colors 16 over xterm-256color", "", "xterm-256color", NoReply, ColorChoice::Ansi16,
     ColorMode::Ansi16},
    {"--colors 256 over 24 bits everywhere", "truecolor", "xterm-direct", TrueColorReply,
     ColorChoice::Indexed256, ColorMode::Indexed256},
    {"--colors 256 over screen", "", "screen", NoReply, ColorChoice::Indexed256,
     ColorMode::Indexed256},
    {"--colors 24bit over screen", "", "screen", NoReply, ColorChoice::TrueColor,
     ColorMode::TrueColor},
    {"--colors 24bit over TERM unset", "", "", NoReply, ColorChoice::TrueColor,
     ColorMode::TrueColor},
    {"--colors 24bit over xterm-256color", "", "xterm-256color", NoReply, ColorChoice::TrueColor,
     ColorMode::TrueColor},
};

}  // namespace

TEST(ColorSupport, DecisionTable) {
  for (const DecisionCase& row : Decisions) {
    const ColorEnvironment environment{row.colorTerm, row.term};
    EXPECT_EQ(ModeName(DecideColorMode(row.choice, environment, row.replies)),
              std::string(ModeName(row.expected)))
        << row.name;
  }
}

// The terminal is asked only when its answer can change the decision: when the user has chosen,
// or the environment already declares 24 bits, the query would only cost the wait for replies.
TEST(ColorSupport, TheTerminalIsAskedOnlyWhenItsAnswerCounts) {
  const struct {
    const char* name;
    const char* colorTerm;
    const char* term;
    ColorChoice choice;
    bool wanted;
  } table[] = {
      {"xterm", "", "xterm", ColorChoice::Auto, true},
      {"xterm-256color", "", "xterm-256color", ColorChoice::Auto, true},
      {"TERM unset", "", "", ColorChoice::Auto, true},
      {"COLORTERM=truecolor", "truecolor", "xterm", ColorChoice::Auto, false},
      {"COLORTERM=24bit", "24bit", "", ColorChoice::Auto, false},
      {"xterm-direct", "", "xterm-direct", ColorChoice::Auto, false},
      {"--colors 16", "", "xterm", ColorChoice::Ansi16, false},
      {"--colors 256", "", "xterm", ColorChoice::Indexed256, false},
      {"--colors 24bit", "", "xterm", ColorChoice::TrueColor, false},
  };
  for (const auto& row : table) {
    EXPECT_EQ(ColorQueryWanted(row.choice, ColorEnvironment{row.colorTerm, row.term}), row.wanted)
        << row.name;
  }
  // Wherever the query is left out, the decision must indeed not depend on what it would bring.
  for (const DecisionCase& row : Decisions) {
    const ColorEnvironment environment{row.colorTerm, row.term};
    if (!ColorQueryWanted(row.choice, environment)) {
      for (const ColorReplies replies : {TrueColorReply, IndexedReply}) {
        EXPECT_EQ(DecideColorMode(row.choice, environment, NoReply),
                  DecideColorMode(row.choice, environment, replies))
            << row.name;
      }
    }
  }
}

TEST(ColorSupport, ColorChoiceTexts) {
  EXPECT_EQ(ParseColorChoice("auto"), ColorChoice::Auto);
  EXPECT_EQ(ParseColorChoice("24bit"), ColorChoice::TrueColor);
  EXPECT_EQ(ParseColorChoice("256"), ColorChoice::Indexed256);
  EXPECT_EQ(ParseColorChoice("16"), ColorChoice::Ansi16);
  // Only the exact words: no other spelling, case or padding is guessed at.
  for (const char* text : {"", "Auto", "AUTO", "24-bit", "truecolor", "256color", "256 ", " 16",
                           "8", "1", "0", "none"}) {
    EXPECT_FALSE(ParseColorChoice(text).has_value()) << "\"" << text << "\"";
  }
}

TEST(ColorSupport, OnlyTheDumbTerminalIsRefused) {
  EXPECT_TRUE(TerminalIsDumb(ColorEnvironment{"", "dumb"}));
  // COLORTERM cannot make up for a terminal that cannot move its cursor.
  EXPECT_TRUE(TerminalIsDumb(ColorEnvironment{"truecolor", "dumb"}));
  for (const char* term : {"", "xterm", "xterm-256color", "vt100", "linux", "screen"}) {
    EXPECT_FALSE(TerminalIsDumb(ColorEnvironment{"", term})) << "TERM=\"" << term << "\"";
  }
}

TEST(ColorSupport, DetectColorModeFromColorTerm) {
  const struct {
    const char* colorTerm;
    ColorMode expected;
  } table[] = {
      {"truecolor", ColorMode::TrueColor},
      {"24bit", ColorMode::TrueColor},
      {"", ColorMode::Ansi16},
      {"1", ColorMode::Ansi16},
      {"yes", ColorMode::Ansi16},
      {"256color", ColorMode::Ansi16},
      {"truecolour", ColorMode::Ansi16},
      {"24-bit", ColorMode::Ansi16},
      {"truecolor ", ColorMode::Ansi16},
  };
  for (const auto& row : table) {
    // With TERM unset and a terminal that answers nothing, COLORTERM alone decides.
    EXPECT_EQ(DecideColorMode(ColorChoice::Auto, ColorEnvironment{row.colorTerm, ""}, {}),
              row.expected)
        << "COLORTERM=\"" << row.colorTerm << "\"";
  }
}

TEST(ColorSupport, AnsiColoursSwapBlueAndRed) {
  // VGA numbers blue-green-red, ANSI red-green-blue: VGA 1 (blue) is ANSI 4, VGA 4 (red) ANSI 1,
  // VGA 6 (brown) ANSI 3 (yellow); 8 to 15 are the bright codes.
  const char* foreground[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                                "90", "94", "92", "96", "91", "95", "93", "97"};
  const char* background[16] = {"40",  "44",  "42",  "46",  "41",  "45",  "43",  "47",
                                "100", "104", "102", "106", "101", "105", "103", "107"};
  for (uint8_t vga = 0; vga < 16; ++vga) {
    EXPECT_EQ(SgrColorParameters(ColorMode::Ansi16, vga, false), foreground[vga])
        << "VGA " << int{vga};
    EXPECT_EQ(SgrColorParameters(ColorMode::Ansi16, vga, true), background[vga])
        << "VGA " << int{vga};
  }
}

// The Linux console takes 90-97 as bold as well, and bold stays under 30-37: a dim foreground
// sets normal intensity first. Its backgrounds are the eight dim ones (the renderer asks for no
// other), in the same codes.
TEST(ColorSupport, ConsoleDimForegroundsSetNormalIntensity) {
  const char* foreground[16] = {"22;30", "22;34", "22;32", "22;36", "22;31", "22;35",
                                "22;33", "22;37", "90",    "94",    "92",    "96",
                                "91",    "95",    "93",    "97"};
  const char* background[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
  for (uint8_t vga = 0; vga < 16; ++vga) {
    EXPECT_EQ(SgrColorParameters(ColorMode::Ansi16DimBackgrounds, vga, false), foreground[vga])
        << "VGA " << int{vga};
    if (vga < 8) {
      EXPECT_EQ(SgrColorParameters(ColorMode::Ansi16DimBackgrounds, vga, true), background[vga])
          << "VGA " << int{vga};
    }
  }
}

TEST(ColorSupport, TrueColoursAreTheVgaPalette) {
  const char* rgb[16] = {"0;0;0",     "0;0;170",    "0;170;0",    "0;170;170",
                         "170;0;0",   "170;0;170",  "170;85;0",   "170;170;170",
                         "85;85;85",  "85;85;255",  "85;255;85",  "85;255;255",
                         "255;85;85", "255;85;255", "255;255;85", "255;255;255"};
  for (uint8_t vga = 0; vga < 16; ++vga) {
    EXPECT_EQ(SgrColorParameters(ColorMode::TrueColor, vga, false), std::string("38;2;") + rgb[vga])
        << "VGA " << int{vga};
    EXPECT_EQ(SgrColorParameters(ColorMode::TrueColor, vga, true), std::string("48;2;") + rgb[vga])
        << "VGA " << int{vga};
  }
}

TEST(ColorSupport, Palette256CodesAreTheNearestEntries) {
  const char* entry[16] = {"16",  "19", "34", "37", "124", "127", "130", "248",
                           "240", "63", "83", "87", "203", "207", "227", "231"};
  for (uint8_t vga = 0; vga < 16; ++vga) {
    EXPECT_EQ(SgrColorParameters(ColorMode::Indexed256, vga, false),
              std::string("38;5;") + entry[vga])
        << "VGA " << int{vga};
    EXPECT_EQ(SgrColorParameters(ColorMode::Indexed256, vga, true),
              std::string("48;5;") + entry[vga])
        << "VGA " << int{vga};
  }
}

namespace {

// The colour of a 256-colour palette entry from 16 up, as xterm defines it: a 6 x 6 x 6 cube
// whose axes run through the levels below, then 24 greys from 8 in steps of 10.
Rgb XtermEntryColour(int index) {
  constexpr std::array<int, 6> levels = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const auto grey = static_cast<uint8_t>(8 + 10 * (index - 232));
    return Rgb{grey, grey, grey};
  }
  const int red = (index - 16) / 36;
  const int green = (index - 16) / 6 % 6;
  const int blue = (index - 16) % 6;
  return Rgb{static_cast<uint8_t>(levels[static_cast<size_t>(red)]),
             static_cast<uint8_t>(levels[static_cast<size_t>(green)]),
             static_cast<uint8_t>(levels[static_cast<size_t>(blue)])};
}

}  // namespace

// Each VGA colour is drawn as an entry that a viewer cannot tell from it: within 10/255 in every
// channel. The list is the one the libvterm oracle reads the screen back with.
TEST(ColorSupport, EveryVgaColourHasAnEntryWithinTenOfIt) {
  constexpr std::array<int, 16> expected = {16,  19, 34, 37, 124, 127, 130, 248,
                                            240, 63, 83, 87, 203, 207, 227, 231};
  for (uint8_t vga = 0; vga < 16; ++vga) {
    const int entry = Palette256Of(vga);
    EXPECT_EQ(entry, expected[vga]) << "VGA " << int{vga};
    ASSERT_GE(entry, 16) << "VGA " << int{vga} << ": entries below 16 are the theme's";
    const Rgb shown = XtermEntryColour(entry);
    const Rgb& vgaColour = VgaPalette[vga];
    EXPECT_LE(std::abs(shown.red - vgaColour.red), 10) << "VGA " << int{vga} << " red";
    EXPECT_LE(std::abs(shown.green - vgaColour.green), 10) << "VGA " << int{vga} << " green";
    EXPECT_LE(std::abs(shown.blue - vgaColour.blue), 10) << "VGA " << int{vga} << " blue";
  }
}

namespace {

// GNU screen erases to its default background; tmux and the rest erase in the colour set.
TEST(ColorSupport, ErasesFillWithTheBackgroundExceptInGnuScreen) {
  struct Case {
    MultiplexerEnvironment environment;
    bool fills;
  };
  const Case cases[] = {
      {{"xterm-256color", "", ""}, true},
      {{"xterm-direct", "", ""}, true},
      {{"tmux-256color", "/tmp/tmux-0/default,1,0", ""}, true},
      // Older tmux set-ups name themselves screen; TMUX tells them apart.
      {{"screen-256color", "/tmp/tmux-0/default,1,0", ""}, true},
      {{"screen", "", ""}, false},
      {{"screen.xterm-256color", "", ""}, false},
      // A GNU screen session whose TERM was set to something else.
      {{"xterm-256color", "", "1234.pts-0.host"}, false},
      // tmux started inside GNU screen: tmux draws its own screen and erases as it should.
      {{"tmux-256color", "/tmp/tmux-0/default,1,0", "1234.pts-0.host"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErasesFillWithBackground(c.environment), c.fills)
        << "TERM=" << c.environment.term << " TMUX=" << c.environment.tmux
        << " STY=" << c.environment.screenSession;
  }
}

}  // namespace
