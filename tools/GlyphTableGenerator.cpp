// Writes the C++ source of the built-in VGA glyphs (raster/VgaGlyphs.h): the 256 code-page-437
// glyphs at 8 and at 16 rows, taken from the console fonts the capture tool draws with, so that
// a program linking them draws the same pixels without any font at run time.
//
//   quiet-rain-glyph-generator OUTPUT.cpp
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/CaptureFont.h"

namespace {

// The table of one height as a C++ definition, sixteen bytes a line.
std::string TableSource(const char* name, const std::vector<uint8_t>& rows) {
  std::string source =
      "const std::array<uint8_t, " + std::to_string(rows.size()) + "> " + name + " = {{\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X,", rows[i]);
    source += (i % 16 == 0 ? "    " : " ") + std::string(hex) + (i % 16 == 15 ? "\n" : "");
  }
  return source + "}};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quiet-rain-glyph-generator OUTPUT.cpp\n");
    return 2;
  }
  std::string source =
      "// Written by quiet-rain-glyph-generator from the console fonts; not to be edited.\n"
      "#include \"raster/VgaGlyphs.h\"\n\n";
  for (const int16_t height : {int16_t{8}, int16_t{16}}) {
    const PsfLoad load = LoadScreenFont(height);
    if (!load.font) {
      std::fprintf(stderr, "quiet-rain-glyph-generator: %s\n", load.error.c_str());
      return 1;
    }
    source +=
        TableSource(height == 8 ? "VgaGlyphRows8" : "VgaGlyphRows16", Cp437GlyphRows(*load.font));
  }
  std::FILE* file = std::fopen(argv[1], "w");
  const bool written = file != nullptr && std::fputs(source.c_str(), file) >= 0;
  if (file == nullptr || std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "quiet-rain-glyph-generator: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
