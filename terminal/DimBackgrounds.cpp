// The cells of a terminal with eight dim backgrounds.
#include "terminal/DimBackgrounds.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "pc/Vga.h"

namespace {

constexpr bool IsBright(uint8_t color) { return color >= 8; }

// The dim colour of the same hue: the VGA's colour with its intensity bit cleared, which is also
// what the Linux console shows for a bright background it is sent. Brown is yellow's.
constexpr uint8_t DimOf(uint8_t color) { return color & 7; }

// The half block that shows the other half in ink, or 0 for a glyph that is no half block.
constexpr char32_t ComplementOf(char32_t glyph) {
  switch (glyph) {
    case UpperHalf: return LowerHalf;
    case LowerHalf: return UpperHalf;
    case LeftHalf: return RightHalf;
    case RightHalf: return LeftHalf;
    default: return 0;
  }
}

struct Lab {
  double lightness = 0;
  double a = 0;
  double b = 0;
};

// A VGA colour in CIE L*a*b* (sRGB, white point D65), where distances are roughly as the eye
// sees them.
Lab LabOf(uint8_t color) {
  const Rgb& rgb = VgaPalette[color & 15];
  const auto linear = [](uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double r = linear(rgb.red);
  const double g = linear(rgb.green);
  const double b = linear(rgb.blue);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  const auto f = [](double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
  };
  return Lab{116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// How far each bright colour is from its dim one, as the eye sees it, in the order of the bright
// colours 8 to 15.
std::array<double, 8> DimmingLosses() {
  std::array<double, 8> losses{};
  for (size_t k = 0; k < losses.size(); ++k) {
    const auto bright = static_cast<uint8_t>(8 + k);
    const Lab from = LabOf(bright);
    const Lab to = LabOf(DimOf(bright));
    losses[k] = std::hypot(from.lightness - to.lightness, from.a - to.a, from.b - to.b);
  }
  return losses;
}

double DimmingLoss(uint8_t bright) {
  static const std::array<double, 8> losses = DimmingLosses();
  return losses[static_cast<size_t>(bright - 8)];
}

}  // namespace

// Two different bright halves cannot both be shown: one of them goes in the paper, dim. Which
// one is nearest to the cell? Each of the other ways is farther:
// - a full block of one of the two colours: two bright colours differ by 170 in one channel at
//   least, their dim colours by 85 in each (yellow's brown by 170 in green), and in CIE L*a*b*
//   the nearest pair of bright colours lies farther apart (45, light cyan and white) than any but
//   yellow from its dim colour (28 to 36);
// - another dim colour than the same hue's for the dimmed half: in plain RGB most bright colours
//   are as near to several dim ones (light red to red, to brown, to magenta and to light grey,
//   85 in each channel or less), and where CIE L*a*b* puts another nearer (dark grey to light
//   grey, yellow to green) it changes the hue, which a picture shows more than a step in
//   lightness: a yellow face dimmed is a brown face, not a green one.
// So the half dimmed is the one whose colour loses least by it, as the eye sees it: light blue
// (28.2) least, then light magenta, light red, light cyan, white, light green, dark grey (36.1),
// and yellow most (75.4, its brown is half as light). Plain RGB cannot rank them: every bright
// colour but yellow is 85 from its dim one in each channel. A yellow face beside white keeps its
// yellow, and the white becomes light grey.
CellColors OnDimBackgrounds(CellColors cell) {
  if (!IsBright(cell.paper)) {
    return cell;
  }
  const char32_t complement = ComplementOf(cell.glyph);
  if (cell.glyph == U' ' || cell.glyph == U'\u00A0' ||
      (complement != 0 && cell.ink == cell.paper)) {
    return CellColors{FullBlock, cell.paper, DimOf(cell.paper)};
  }
  if (complement == 0) {
    return CellColors{cell.glyph, cell.ink, DimOf(cell.paper)};
  }
  if (!IsBright(cell.ink) || DimmingLoss(cell.paper) > DimmingLoss(cell.ink)) {
    return CellColors{complement, cell.paper, DimOf(cell.ink)};
  }
  return CellColors{cell.glyph, cell.ink, DimOf(cell.paper)};
}
