// Drawing the emulated screen into pixels and writing them with libpng's simplified interface.
#include "tools/CaptureScreenshot.h"

#include <png.h>

namespace {

constexpr int16_t GlyphWidth = 8;

}  // namespace

// Integer division drops any remainder, and screen.rows must not be zero.
int16_t CellHeight(const TextScreen& screen) {
  return static_cast<int16_t>(ScreenshotHeight / screen.rows);
}

std::optional<Screenshot> DrawScreen(const TextScreen& screen, const PsfFont& font) {
  const int16_t cellHeight = CellHeight(screen);
  // A font of another height is refused, because the loops below ask it for exactly cellHeight
  // rows per glyph and place cells by that height.
  if (font.height != cellHeight) {
    return std::nullopt;
  }
  Screenshot shot;
  for (int16_t row = 1; row <= screen.rows; ++row) {
    for (int16_t column = 1; column <= ScreenColumns; ++column) {
      const ScreenCell& cell = CellAt(screen, row, column);
      const uint8_t ink = ForegroundOf(cell.attribute);
      const uint8_t paper = BackgroundOf(cell.attribute);
      const int16_t glyph = GlyphForCp437(font, cell.character);
      for (int16_t y = 0; y < cellHeight; ++y) {
        const uint8_t bits = GlyphRow(font, glyph, y);
        const size_t lineStart = static_cast<size_t>((row - 1) * cellHeight + y) * ScreenshotWidth +
                                 static_cast<size_t>((column - 1) * GlyphWidth);
        for (int16_t x = 0; x < GlyphWidth; ++x) {
          // The highest bit is the leftmost pixel, so bits 0x41 puts ink at x 1 and 7 and paper
          // elsewhere.
          shot.pixels[lineStart + static_cast<size_t>(x)] = (bits & (0x80 >> x)) != 0 ? ink : paper;
        }
      }
    }
  }
  return shot;
}

std::string WritePng(const std::string& path, const Screenshot& screenshot) {
  // Three bytes per colour, in palette order, so colour 5 fills bytes 15 to 17. The pixels hold
  // these colour numbers, not RGB values.
  std::array<png_byte, 16 * 3> colormap{};
  for (size_t i = 0; i < VgaPalette.size(); ++i) {
    colormap[i * 3] = VgaPalette[i].red;
    colormap[i * 3 + 1] = VgaPalette[i].green;
    colormap[i * 3 + 2] = VgaPalette[i].blue;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = ScreenshotWidth;
  image.height = ScreenshotHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(VgaPalette.size());
  const int written = png_image_write_to_file(&image, path.c_str(), 0, screenshot.pixels.data(),
                                              ScreenshotWidth, colormap.data());
  // An empty string means success. On failure libpng leaves its reason in the image struct.
  const std::string error = written != 0 ? "" : "cannot write " + path + ": " + image.message;
  png_image_free(&image);
  return error;
}
