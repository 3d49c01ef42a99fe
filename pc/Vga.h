// The facts of the VGA colour text display that the rest of the program shares: the sizes of its
// two text modes, the attribute byte's bit fields, the sixteen colours of its palette, and how its
// colour numbers relate to the ANSI numbering that terminals use. Nothing else writes them out.
#pragma once

#include <array>
#include <cstdint>

// The text modes: 80 columns by 25 rows (the mode the demo starts and ends in), or by 50 rows
// (400 lines with the 8 x 8 font, the block screen).
constexpr int16_t ScreenColumns = 80;
constexpr int16_t NormalRows = 25;
constexpr int16_t BlockRows = 50;
constexpr int16_t MaxScreenCells = ScreenColumns * BlockRows;

// The attribute byte: bits 0-3 the foreground colour, bits 4-6 the background, bit 7 blink.
constexpr uint8_t ForegroundOf(uint8_t attribute) { return attribute & 15; }
constexpr uint8_t BackgroundOf(uint8_t attribute) { return (attribute >> 4) & 7; }
constexpr uint8_t BlinkOf(uint8_t attribute) { return attribute >> 7; }

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// The sixteen colours as the VGA's DAC shows them in text mode; colour 6 is brown, not the dark
// yellow that the regular pattern would give.
constexpr std::array<Rgb, 16> VgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// A palette colour as 0xRRGGBB.
constexpr uint32_t PackedRgb(uint8_t vgaColor) {
  const Rgb& rgb = VgaPalette[vgaColor & 15];
  return (uint32_t{rgb.red} << 16) | (uint32_t{rgb.green} << 8) | rgb.blue;
}

// The VGA numbers colours with blue in bit 0 and red in bit 2, ANSI the other way round; bit 3
// (bright) is the same in both. The swap is its own inverse, so it maps either way.
constexpr uint8_t AnsiColorOf(uint8_t vgaColor) {
  const uint8_t low = vgaColor & 7;
  return static_cast<uint8_t>((vgaColor & 8) | ((low & 1) << 2) | (low & 2) | ((low >> 2) & 1));
}
