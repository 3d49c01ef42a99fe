// Drawing the emulated screen into pixels and writing them with libpng's simplified interface.
#include "tools/CaptureScreenshot.h"

#include <png.h>

const std::array<uint32_t, 16> VgaPalette{0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                          0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                          0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

constexpr int16_t GlyphWidth = 8;

}  // namespace

int16_t CellHeight(const TextScreen& screen) { return static_cast<int16_t>(ScreenshotHeight / screen.rows); }

std::optional<Screenshot> DrawScreen(const TextScreen& screen, const PsfFont& font) {
  const int16_t cellHeight = CellHeight(screen);
  if (font.height != cellHeight) {
    return std::nullopt;
  }
  Screenshot shot;
  for (int16_t row = 1; row <= screen.rows; ++row) {
    for (int16_t column = 1; column <= ScreenColumns; ++column) {
      const ScreenCell& cell = CellAt(screen, row, column);
      const auto ink = static_cast<uint8_t>(cell.attribute & 15);
      const auto paper = static_cast<uint8_t>((cell.attribute >> 4) & 7);
      const int16_t glyph = GlyphForCp437(font, cell.character);
      for (int16_t y = 0; y < cellHeight; ++y) {
        const uint8_t bits = GlyphRow(font, glyph, y);
        const size_t lineStart = static_cast<size_t>((row - 1) * cellHeight + y) * ScreenshotWidth +
                                 static_cast<size_t>((column - 1) * GlyphWidth);
        for (int16_t x = 0; x < GlyphWidth; ++x) {
          shot.pixels[lineStart + static_cast<size_t>(x)] = (bits & (0x80 >> x)) != 0 ? ink : paper;
        }
      }
    }
  }
  return shot;
}

std::string WritePng(const std::string& path, const Screenshot& screenshot) {
  std::array<png_byte, 16 * 3> colormap{};
  for (size_t i = 0; i < VgaPalette.size(); ++i) {
    colormap[i * 3] = static_cast<png_byte>(VgaPalette[i] >> 16);
    colormap[i * 3 + 1] = static_cast<png_byte>(VgaPalette[i] >> 8);
    colormap[i * 3 + 2] = static_cast<png_byte>(VgaPalette[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = ScreenshotWidth;
  image.height = ScreenshotHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(VgaPalette.size());
  const int written = png_image_write_to_file(&image, path.c_str(), 0, screenshot.pixels.data(), ScreenshotWidth,
                                              colormap.data());
  const std::string error = written != 0 ? "" : "cannot write " + path + ": " + image.message;
  png_image_free(&image);
  return error;
}
