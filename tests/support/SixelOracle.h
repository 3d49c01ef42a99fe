// The sixel decoder that the image tests take as their oracle: libsixel's, which reads a sixel
// image's bytes back into one register number per pixel and the colours of the registers. It is
// its own library, quiet-rain-sixel-oracle, made only where libsixel is installed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/Vga.h"

// A pixel that no sixel painted. libsixel knows no transparency, whatever P2 says: it leaves such
// pixels at register 255, which is read as unset here. Sound for images that use fewer than 256
// registers, as the demo's sixteen do.
constexpr int16_t UnsetPixel = -1;
// A painted pixel whose register holds none of the VGA's colours.
constexpr int16_t NotAVgaColor = -2;

struct DecodedSixel {
  bool ok = false;
  std::string error;  // libsixel's words when it could not read the bytes
  // The raster attributes' size, grown to every pixel that a sixel painted.
  int width = 0;
  int height = 0;
  std::vector<int16_t> indices;  // the register of each pixel, row by row, or UnsetPixel
  std::vector<Rgb> palette;      // the colour of each register, as libsixel turned it into bytes
};

DecodedSixel DecodeSixel(std::string_view bytes);

// The VGA colour (0 to 15) of the pixel at column x and row y (both from 0): the one whose
// channels its register's colour matches within 1/255, the most that whole percents are off by.
// UnsetPixel where no sixel painted it, NotAVgaColor where its register is no VGA colour.
int16_t VgaColorAt(const DecodedSixel& image, int x, int y);
