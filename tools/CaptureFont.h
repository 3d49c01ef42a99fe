// Bitmap fonts for the screenshots: a PSF1 console font (as Debian's console-setup ships them,
// gzip-compressed or not), its glyphs found by Unicode code point through the font's own table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The console fonts the screenshots use: the 8-pixel font of the 50-row mode and the 16-pixel
// font of the 25-row mode, in the VGA's own design. Neither holds every PC character (the 16-pixel
// one lacks the half blocks and most control-byte pictures), so a second font of the same design
// and height supplies what the first lacks.
constexpr const char* Font8Path = "/usr/share/consolefonts/Uni2-VGA8.psf.gz";
constexpr const char* Font16Path = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";
constexpr const char* Supplement8Path = "/usr/share/consolefonts/FullGreek-VGA8.psf.gz";
constexpr const char* Supplement16Path = "/usr/share/consolefonts/FullGreek-VGA16.psf.gz";

struct PsfFont {
  int16_t height = 0;         // pixels; every glyph is 8 pixels wide
  int16_t glyphCount = 0;     // 256 or 512
  std::vector<uint8_t> rows;  // glyph g's row r is rows[g * height + r], the high bit leftmost
  std::unordered_map<char32_t, int16_t> glyphOf;  // empty when the font has no Unicode table
};

struct PsfLoad {
  std::optional<PsfFont> font;
  std::string error;  // when there is no font: why
};

// Reads a PSF1 font from its bytes, after decompression.
PsfLoad ParsePsfFont(std::string_view bytes);

// Reads a PSF1 font file; gzip-compressed files are decompressed.
PsfLoad LoadPsfFont(const std::string& path);

// `base` with the glyphs of `extra` added for every PC character that `base` lacks and `extra`
// has. Both must be of one height and have Unicode tables.
PsfFont SupplementFont(PsfFont base, const PsfFont& extra);

// The font for screen cells `height` pixels high (8 or 16): the console font and its supplement.
PsfLoad LoadScreenFont(int16_t height);

// The glyph that shows a code-page-437 byte: the one the Unicode table gives for the byte's code
// point, or for a look-alike (the pointers 16 and 17 as the plain triangles); without a table,
// glyph number `byte`. A character the font lacks shows as its replacement glyph (U+FFFD), or
// failing that as "?".
int16_t GlyphForCp437(const PsfFont& font, uint8_t byte);

// The glyph of a Unicode code point, through the font's table, with the same replacements.
int16_t GlyphForUnicode(const PsfFont& font, char32_t code);

// The glyphs of the 256 code-page-437 bytes in byte order, `font.height` rows each: row r of
// byte b's glyph is at b * height + r.
std::vector<uint8_t> Cp437GlyphRows(const PsfFont& font);

// One pixel row of a glyph, the high bit leftmost.
inline uint8_t GlyphRow(const PsfFont& font, int16_t glyph, int16_t row) {
  return font.rows[static_cast<size_t>(glyph) * static_cast<size_t>(font.height) +
                   static_cast<size_t>(row)];
}
