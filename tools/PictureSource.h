// The text form of a picture: 50 lines of 80 characters, one character per cell, each character
// naming one of the 16 text colours. Turns such a source into the 4000 bytes of a .raw file, or
// into the first fault found, with its line and column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int16_t PictureColumns = 80;
constexpr int16_t PictureRows = 50;

// The character of each colour 0 to 15, in colour order: black, blue, green, cyan, red,
// magenta, brown, light grey, dark grey, light blue, light green, light cyan, light red,
// light magenta, yellow, white.
constexpr std::string_view PictureLegend = ".bgcrmywKBGCRMYW";

struct PictureFault {
  int16_t line = 0;    // from 1
  int16_t column = 0;  // from 1, counted in bytes
  std::string message;
};

struct CompiledPicture {
  std::vector<uint8_t> cells;  // 4000 attribute bytes when there is no fault
  std::optional<PictureFault> fault;
};

// The colour that a source character stands for, or nothing for a character outside the legend.
std::optional<uint8_t> LegendColour(char character);

// Every line must hold exactly 80 legend characters and end with a line feed (the last one may
// go without); there must be exactly 50 lines.
CompiledPicture CompilePicture(std::string_view source);

// "file:line:column: message", the form compilers use so that editors can jump to the place.
std::string DescribeFault(std::string_view fileName, const PictureFault& fault);
