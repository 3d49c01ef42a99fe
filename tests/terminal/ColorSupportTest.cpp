// The colour-support decision and the colour codes of both modes, as tables.
#include <gtest/gtest.h>

#include <string>

#include "terminal/ColorSupport.h"
#include "terminal/TerminalRenderer.h"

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
