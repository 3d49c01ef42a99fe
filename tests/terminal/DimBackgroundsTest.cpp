// The cells of a terminal whose backgrounds are only the eight dim colours, as a table: what
// stays, what turns into a full block or the other half block, and which of two bright halves
// keeps its colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "terminal/DimBackgrounds.h"

namespace {

constexpr char32_t Shade = U'\u2591';

// VGA colours by name.
enum : uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGrey = 7,
  DarkGrey = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

std::string Describe(const CellColors& cell) {
  char text[64];
  std::snprintf(text, sizeof text, "U+%04X ink %d paper %d", static_cast<unsigned>(cell.glyph),
                cell.ink, cell.paper);
  return text;
}

struct DimCase {
  const char* name;
  CellColors cell;
  CellColors expected;
};

const DimCase Cases[] = {
    // Dim paper: nothing to do, whatever the ink.
    {"a dim blank", {U' ', 0, Red}, {U' ', 0, Red}},
    {"yellow above brown", {UpperHalf, Yellow, Brown}, {UpperHalf, Yellow, Brown}},
    {"a white letter on blue", {U'A', White, Blue}, {U'A', White, Blue}},
    {"a lower half on black", {LowerHalf, LightRed, Black}, {LowerHalf, LightRed, Black}},
    // A solid bright cell: a full block in its colour, on the dim colour of its hue.
    {"a yellow blank", {U' ', 0, Yellow}, {FullBlock, Yellow, Brown}},
    {"a dark grey blank", {U' ', 0, DarkGrey}, {FullBlock, DarkGrey, Black}},
    {"a white no-break space", {U'\u00A0', 0, White}, {FullBlock, White, LightGrey}},
    {"two equal bright halves", {UpperHalf, LightRed, LightRed}, {FullBlock, LightRed, Red}},
    // One bright half in the paper: the other half block, the colours swapped.
    {"brown above yellow", {UpperHalf, Brown, Yellow}, {LowerHalf, Yellow, Brown}},
    {"black below light cyan", {LowerHalf, Black, LightCyan}, {UpperHalf, LightCyan, Black}},
    {"blue left of light blue", {LeftHalf, Blue, LightBlue}, {RightHalf, LightBlue, Blue}},
    {"green right of white", {RightHalf, Green, White}, {LeftHalf, White, Green}},
    // Two different bright halves: the one that loses more by dimming keeps its colour, the other
    // shows as its dim colour. Yellow loses most, so it keeps its colour against any other.
    {"yellow above white", {UpperHalf, Yellow, White}, {UpperHalf, Yellow, LightGrey}},
    {"white above yellow", {UpperHalf, White, Yellow}, {LowerHalf, Yellow, LightGrey}},
    {"yellow above light red", {UpperHalf, Yellow, LightRed}, {UpperHalf, Yellow, Red}},
    {"light red above yellow", {UpperHalf, LightRed, Yellow}, {LowerHalf, Yellow, Red}},
    // Dark grey dimmed is black, which loses more than white dimmed to light grey.
    {"dark grey above white", {UpperHalf, DarkGrey, White}, {UpperHalf, DarkGrey, LightGrey}},
    {"white above dark grey", {UpperHalf, White, DarkGrey}, {LowerHalf, DarkGrey, LightGrey}},
    // Light blue loses least: it is the one dimmed.
    {"white above light blue", {UpperHalf, White, LightBlue}, {UpperHalf, White, Blue}},
    {"light blue above white", {UpperHalf, LightBlue, White}, {LowerHalf, White, Blue}},
    {"light green above light cyan",
     {UpperHalf, LightGreen, LightCyan},
     {UpperHalf, LightGreen, Cyan}},
    {"light red left of light magenta",
     {LeftHalf, LightRed, LightMagenta},
     {LeftHalf, LightRed, Magenta}},
    {"light magenta left of light red",
     {LeftHalf, LightMagenta, LightRed},
     {RightHalf, LightRed, Magenta}},
    // Any other glyph keeps its ink on the dim paper, as the terminal would show it.
    {"a letter on light blue", {U'A', Black, LightBlue}, {U'A', Black, Blue}},
    {"a shade of yellow on light red", {Shade, Yellow, LightRed}, {Shade, Yellow, Red}},
};

}  // namespace

TEST(DimBackgrounds, CellTable) {
  for (const DimCase& row : Cases) {
    const CellColors shown = OnDimBackgrounds(row.cell);
    EXPECT_EQ(shown, row.expected)
        << row.name << ": " << Describe(shown) << ", not " << Describe(row.expected);
  }
}

// However the halves are given, the cell never ends on a bright paper, and what it shows stays
// as near as can be: every half with a dim colour and every bright ink as given.
TEST(DimBackgrounds, EveryCellEndsOnDimPaperWithItsBrightHalfExact) {
  for (const char32_t glyph : {UpperHalf, LowerHalf, LeftHalf, RightHalf}) {
    for (uint8_t ink = 0; ink < 16; ++ink) {
      for (uint8_t paper = 0; paper < 16; ++paper) {
        const CellColors shown = OnDimBackgrounds({glyph, ink, paper});
        const std::string where = Describe({glyph, ink, paper});
        ASSERT_LT(shown.paper, 8) << where;
        // The colour of the first half (upper or left) and of the second as shown.
        const bool same = shown.glyph == glyph;
        const int first = shown.glyph == FullBlock ? shown.ink : same ? shown.ink : shown.paper;
        const int second = shown.glyph == FullBlock ? shown.ink : same ? shown.paper : shown.ink;
        if (ink == paper) {
          EXPECT_TRUE(first == ink && second == ink) << where;
        } else if (ink < 8 || paper < 8) {
          EXPECT_EQ(first, ink) << where;
          EXPECT_EQ(second, paper) << where;
        } else {
          // One half exact, the other its dim colour.
          EXPECT_TRUE((first == ink && second == (paper & 7)) ||
                      (first == (ink & 7) && second == paper))
              << where;
        }
      }
    }
  }
}
