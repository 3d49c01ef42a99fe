// Reading a picture source. Only the 16 plain colours can be written, so no picture can hold the
// byte 26, which would end the data early when the demo loads it.
#include "tools/PictureSource.h"

#include <cstdio>
#include <utility>

namespace {

// Space, control bytes and bytes above 126 get only their number, so a tab reads "byte 9" while A
// reads "'A' (byte 65)". The unsigned cast keeps high bytes from printing as negative.
std::string CharacterName(char character) {
  const auto code = static_cast<unsigned char>(character);
  char text[32] = {};
  if (code >= 33 && code <= 126) {
    std::snprintf(text, sizeof text, "'%c' (byte %u)", character, code);
  } else {
    std::snprintf(text, sizeof text, "byte %u", code);
  }
  return text;
}

// The cells stay empty, so a partly read picture never leaves with a fault.
CompiledPicture Fault(int16_t line, int16_t column, std::string message) {
  return CompiledPicture{{}, PictureFault{line, column, std::move(message)}};
}

}  // namespace

// The position in the legend is the colour number, and case matters: r gives 4, R gives 12.
std::optional<uint8_t> LegendColour(char character) {
  const size_t colour = PictureLegend.find(character);
  if (colour == std::string_view::npos) {
    return std::nullopt;
  }
  return static_cast<uint8_t>(colour);
}

CompiledPicture CompilePicture(std::string_view source) {
  CompiledPicture picture;
  picture.cells.reserve(static_cast<size_t>(PictureColumns * PictureRows));
  int16_t line = 1;
  size_t position = 0;
  while (position < source.size()) {
    if (line > PictureRows) {
      return Fault(line, 1, "more than 50 lines; a picture has 50 lines of 80 cells");
    }
    const size_t lineEnd = source.find('\n', position);
    const std::string_view text = source.substr(
        position, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - position);
    // Looks at no more than 80 characters, so an unknown one among them is reported before a wrong
    // length. A carriage return after 80 good cells therefore shows up as a length of 81.
    for (size_t index = 0; index < text.size() && index < static_cast<size_t>(PictureColumns);
         ++index) {
      const std::optional<uint8_t> colour = LegendColour(text[index]);
      if (!colour) {
        return Fault(line, static_cast<int16_t>(index + 1),
                     "unknown character " + CharacterName(text[index]) + "; the legend is \"" +
                         std::string(PictureLegend) + "\"");
      }
      picture.cells.push_back(*colour);
    }
    if (text.size() != static_cast<size_t>(PictureColumns)) {
      // Points at the first missing or first surplus character: column 79 for a line of 78, column
      // 81 for any line too long.
      const size_t shown = text.size() < static_cast<size_t>(PictureColumns) ? text.size() + 1 : 81;
      return Fault(
          line, static_cast<int16_t>(shown),
          "line has " + std::to_string(text.size()) + " characters, a picture line has 80");
    }
    position = lineEnd == std::string_view::npos ? source.size() : lineEnd + 1;
    ++line;
  }
  // The counter stands one past the lines read: 50 lines leave it at 51, 49 leave it at 50, and an
  // empty source reports 0 lines.
  if (line <= PictureRows) {
    return Fault(line, 1,
                 "only " + std::to_string(line - 1) + " lines; a picture has 50 lines of 80 cells");
  }
  return picture;
}

std::string DescribeFault(std::string_view fileName, const PictureFault& fault) {
  return std::string(fileName) + ":" + std::to_string(fault.line) + ":" +
         std::to_string(fault.column) + ": " + fault.message;
}
