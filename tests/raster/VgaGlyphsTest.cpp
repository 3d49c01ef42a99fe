// The built-in glyphs are the console fonts' glyphs of every code-page-437 byte, as the capture
// tool looks them up: a table gone stale or written wrong would draw the page differently.
#include "raster/VgaGlyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tools/CaptureFont.h"

namespace {

TEST(VgaGlyphs, AreTheConsoleFontsGlyphs) {
  for (const int16_t height : {int16_t{8}, int16_t{16}}) {
    const PsfLoad load = LoadScreenFont(height);
    ASSERT_TRUE(load.font) << load.error;
    const GlyphTable table = VgaGlyphs(height);
    EXPECT_EQ(table.height, height);
    const std::vector<uint8_t> fromFont = Cp437GlyphRows(*load.font);
    EXPECT_TRUE(std::equal(table.rows.begin(), table.rows.end(), fromFont.begin(), fromFont.end()))
        << height;
    // The full block is all ink and the space all paper.
    const auto glyph = [&](int byte) {
      return table.rows.subspan(static_cast<size_t>(byte * height), static_cast<size_t>(height));
    };
    EXPECT_TRUE(
        std::all_of(glyph(219).begin(), glyph(219).end(), [](uint8_t row) { return row == 0xFF; }));
    EXPECT_TRUE(
        std::all_of(glyph(32).begin(), glyph(32).end(), [](uint8_t row) { return row == 0; }));
  }
}

}  // namespace
