// Drawing the emulated screen into pixels and writing them with libpng's simplified interface.
#include "capture/CaptureScreenshot.h"

#include <png.h>

#include "pc/EscapedText.h"

namespace {

// DrawTerminal accepts only a font of this height, and RunCapture's terminal screenshots load a
// 16-pixel font to match. A terminal of 50 rows gives a picture 800 pixels high.
constexpr int16_t TerminalCellHeight = 16;

// Draws one glyph of `font` with its top left corner at pixel `left`, `top`.
void DrawGlyph(Screenshot& shot, const PsfFont& font, int16_t glyph, int left, int top, uint8_t ink,
               uint8_t paper) {
  // Writes both ink and paper, so the cell is fully covered. Nothing is clipped: the cell must lie
  // within `shot.pixels`, which the caller has already sized.
  for (int16_t y = 0; y < font.height; ++y) {
    const uint8_t bits = GlyphRow(font, glyph, y);
    // Pixels are one byte each, row after row without padding. With a width of 640, a glyph at
    // left 8, top 16 starts at 16 * 640 + 8 = 10248.
    const size_t lineStart =
        static_cast<size_t>(top + y) * static_cast<size_t>(shot.width) + static_cast<size_t>(left);
    for (int16_t x = 0; x < GlyphWidth; ++x) {
      // The highest bit is the leftmost pixel: a row of 0xC0 has ink at x = 0 and 1 only.
      shot.pixels[lineStart + static_cast<size_t>(x)] = (bits & (0x80 >> x)) != 0 ? ink : paper;
    }
  }
}

// Draws the whole and half blocks as exact parts of the cell, as terminals draw them themselves
// (the VGA font's upper half block is a row short of half); false for any other glyph.
bool DrawBlockElement(Screenshot& shot, char32_t glyph, int left, int top, uint8_t ink,
                      uint8_t paper) {
  constexpr int HalfWidth = GlyphWidth / 2;
  constexpr int HalfHeight = TerminalCellHeight / 2;
  // Each case sets this test for whether a pixel of the cell is ink, and the default returns
  // before it could be called while null.
  bool (*inInk)(int x, int y) = nullptr;
  switch (glyph) {
    case U'\u2588': inInk = [](int, int) { return true; }; break;
    case U'\u2580': inInk = [](int, int y) { return y < HalfHeight; }; break;
    case U'\u2584': inInk = [](int, int y) { return y >= HalfHeight; }; break;
    case U'\u258C': inInk = [](int x, int) { return x < HalfWidth; }; break;
    case U'\u2590': inInk = [](int x, int) { return x >= HalfWidth; }; break;
    // Nothing has been drawn at this point, so the caller can draw the glyph from the font
    // instead.
    default: return false;
  }
  for (int y = 0; y < TerminalCellHeight; ++y) {
    for (int x = 0; x < GlyphWidth; ++x) {
      shot.pixels[static_cast<size_t>(top + y) * static_cast<size_t>(shot.width) +
                  static_cast<size_t>(left + x)] = inInk(x, y) ? ink : paper;
    }
  }
  return true;
}

// A terminal colour as a palette index: its VGA colour, or `fallback` for the terminal's default
// and for any colour outside the VGA's sixteen.
uint8_t PaletteIndex(const VtermColor& color, uint8_t fallback) {
  // A negative `vga` marks a colour without a place in the palette.
  return color.vga >= 0 ? static_cast<uint8_t>(color.vga) : fallback;
}

}  // namespace

int16_t CellHeight(const TextScreen& screen) { return CellHeightOf(screen); }

std::optional<Screenshot> DrawScreen(const TextScreen& screen, const PsfFont& font) {
  // The caller chooses the font by CellHeight; a font file of another height gives an empty
  // result, which becomes its error message.
  if (font.height != CellHeight(screen)) {
    return std::nullopt;
  }
  const std::vector<uint8_t> glyphRows = Cp437GlyphRows(font);
  Screenshot shot;
  // Only the pixels are filled in; the width and height keep the values that a new Screenshot has.
  RasterizeScreen(screen, GlyphTable{font.height, glyphRows}, true, shot.pixels);
  return shot;
}

// Copies the cells, so the terminal can be fed more output while the picture waits to be drawn
// after the run.
TerminalPicture TakeTerminalPicture(const VtermScreen& terminal) {
  TerminalPicture picture;
  picture.rows = terminal.Rows();
  picture.columns = terminal.Columns();
  // At() counts rows and columns from 1, the list from 0. With 80 columns, row 2, column 3 lands
  // at index 82, the layout DrawTerminal reads.
  for (int row = 1; row <= picture.rows; ++row) {
    for (int column = 1; column <= picture.columns; ++column) {
      picture.cells.push_back(terminal.At(row, column));
    }
  }
  return picture;
}

std::optional<Screenshot> DrawTerminal(const TerminalPicture& picture, const PsfFont& font) {
  if (font.height != TerminalCellHeight) {
    return std::nullopt;
  }
  Screenshot shot;
  shot.width = picture.columns * GlyphWidth;
  shot.height = picture.rows * TerminalCellHeight;
  shot.pixels.assign(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height), 0);
  for (int row = 0; row < picture.rows; ++row) {
    for (int column = 0; column < picture.columns; ++column) {
      const VtermCell& cell = picture.cells[static_cast<size_t>(row * picture.columns + column)];
      uint8_t ink = PaletteIndex(cell.ink, 7);
      uint8_t paper = PaletteIndex(cell.paper, 0);
      // The swap comes after the defaults are filled in, so a reversed cell in default colours
      // becomes ink 0 on paper 7.
      if (cell.reverse) {
        std::swap(ink, paper);
      }
      if (!DrawBlockElement(shot, cell.glyph, column * GlyphWidth, row * TerminalCellHeight, ink,
                            paper)) {
        DrawGlyph(shot, font, GlyphForUnicode(font, cell.glyph), column * GlyphWidth,
                  row * TerminalCellHeight, ink, paper);
      }
    }
  }
  return shot;
}

std::string WritePng(const std::string& path, const Screenshot& screenshot) {
  // Three bytes per colour in the order red, green, blue, as PNG_FORMAT_RGB_COLORMAP expects;
  // colour 2 takes bytes 6 to 8.
  std::array<png_byte, 16 * 3> colormap{};
  for (size_t i = 0; i < VgaPalette.size(); ++i) {
    colormap[i * 3] = VgaPalette[i].red;
    colormap[i * 3 + 1] = VgaPalette[i].green;
    colormap[i * 3 + 2] = VgaPalette[i].blue;
  }
  // libpng requires the structure to be zeroed and its version set before the call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(screenshot.width);
  image.height = static_cast<png_uint_32>(screenshot.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(VgaPalette.size());
  // The pixels are palette indices already and go out unchanged. The row stride equals the width
  // because rows have no padding. A result of 0 means failure.
  const int written = png_image_write_to_file(&image, path.c_str(), 0, screenshot.pixels.data(),
                                              screenshot.width, colormap.data());
  const std::string error =
      written != 0 ? "" : "cannot write " + EscapedText(path) + ": " + image.message;
  png_image_free(&image);
  return error;
}
