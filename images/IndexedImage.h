// A picture in the VGA's sixteen colours, as the terminal's image protocols take it: one palette
// index (0 to 15, the colours of pc/Vga.h) per pixel, row by row. It only looks at pixels that
// someone else owns, so making one copies nothing.
#pragma once

#include <cstdint>
#include <span>

struct IndexedImage {
  int16_t width = 0;
  int16_t height = 0;
  std::span<const uint8_t> indices;  // width * height entries, the top row first
};
