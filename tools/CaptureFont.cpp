// Reading PSF1 fonts. The layout: the magic bytes 0x36 0x04, a mode byte (bit 0: 512 glyphs, not
// 256; bits 1 and 2: a Unicode table follows), the glyph height; the glyphs, one byte per pixel
// row; then, per glyph, little-endian 16-bit code points ending in 0xFFFF, where 0xFFFE starts
// combining sequences that this reader skips.
#include "tools/CaptureFont.h"

#include <zlib.h>

#include "pc/Cp437.h"

namespace {

constexpr uint8_t PsfMagic0 = 0x36;
constexpr uint8_t PsfMagic1 = 0x04;
constexpr uint8_t Mode512 = 0x01;
constexpr uint8_t ModeTable = 0x02 | 0x04;
constexpr size_t HeaderBytes = 4;
constexpr uint16_t SequenceStart = 0xFFFE;
constexpr uint16_t EntryEnd = 0xFFFF;

PsfLoad Failure(const std::string& error) {
  PsfLoad load;
  load.error = error;
  return load;
}

}  // namespace

// Each section's length is checked before it is read, so input that ends early comes back as an
// error and never as a partly filled font. Bytes left over after the last section are ignored.
PsfLoad ParsePsfFont(std::string_view bytes) {
  // The size test comes first and short-circuits, so the four header bytes are present before any
  // of them is indexed.
  if (bytes.size() < HeaderBytes || static_cast<uint8_t>(bytes[0]) != PsfMagic0 ||
      static_cast<uint8_t>(bytes[1]) != PsfMagic1) {
    return Failure("not a PSF1 font");
  }
  const auto mode = static_cast<uint8_t>(bytes[2]);
  PsfFont font;
  font.height = static_cast<uint8_t>(bytes[3]);
  font.glyphCount = (mode & Mode512) != 0 ? 512 : 256;
  if (font.height == 0) {
    return Failure("the font's glyphs have no height");
  }
  const size_t glyphBytes = static_cast<size_t>(font.glyphCount) * static_cast<size_t>(font.height);
  // A font of 256 glyphs, 16 rows high, needs 4 + 256 * 16 = 4100 bytes to get past this test.
  if (bytes.size() < HeaderBytes + glyphBytes) {
    return Failure("the font ends inside its glyphs");
  }
  font.rows.assign(bytes.begin() + HeaderBytes,
                   bytes.begin() + static_cast<std::ptrdiff_t>(HeaderBytes + glyphBytes));
  if ((mode & ModeTable) != 0) {
    size_t at = HeaderBytes + glyphBytes;
    // An entry carries no glyph number: its position in the table is its number. Each glyph must
    // therefore consume its own end mark, even when it lists no code point, or every later glyph
    // would get its neighbour's characters.
    for (int16_t glyph = 0; glyph < font.glyphCount; ++glyph) {
      bool inSequence = false;
      while (true) {
        if (at + 2 > bytes.size()) {
          return Failure("the font ends inside its Unicode table");
        }
        // The casts to unsigned keep a byte of 0x80 or more from being sign-extended where char is
        // signed. The bytes 0xBA 0x25 give 0x25BA.
        const auto code = static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                                (static_cast<uint8_t>(bytes[at + 1]) << 8));
        at += 2;
        if (code == EntryEnd) {
          break;
        }
        // Stays set until the entry ends, so code points listed before the first sequence are the
        // only ones recorded.
        if (code == SequenceStart) {
          inSequence = true;
        } else if (!inSequence) {
          // The first glyph that names a code point is the one that shows it.
          font.glyphOf.emplace(static_cast<char32_t>(code), glyph);
        }
      }
    }
  }
  PsfLoad load;
  load.font = std::move(font);
  return load;
}

PsfLoad LoadPsfFont(const std::string& path) {
  // zlib passes a file without a gzip header through unchanged, so this one path serves both kinds
  // of file.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    return Failure("cannot open the font " + path);
  }
  std::string bytes;
  char chunk[16384];
  int count = 0;
  while ((count = gzread(file, chunk, sizeof chunk)) > 0) {
    bytes.append(chunk, static_cast<size_t>(count));
  }
  // gzread gives 0 at the end of the data and a negative count on an error. The result is kept so
  // that the file is closed on both paths.
  const bool failed = count < 0;
  gzclose(file);
  if (failed) {
    return Failure("cannot read the font " + path);
  }
  PsfLoad load = ParsePsfFont(bytes);
  if (!load.font) {
    load.error = path + ": " + load.error;
  }
  return load;
}

// New glyphs go after the existing ones, so every glyph number already in `base` stays valid.
PsfFont SupplementFont(PsfFont base, const PsfFont& extra) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code = Cp437ToUnicode(static_cast<uint8_t>(byte));
    // Rows of another height would shift the index of every glyph behind them, so with unequal
    // heights nothing is added and `base` comes back as it was.
    const auto found = extra.glyphOf.find(code);
    if (base.glyphOf.count(code) != 0 || found == extra.glyphOf.end() ||
        extra.height != base.height) {
      continue;
    }
    const auto first =
        extra.rows.begin() + static_cast<std::ptrdiff_t>(found->second) * extra.height;
    base.rows.insert(base.rows.end(), first, first + extra.height);
    // The count before the increment is the new glyph's number: the first one added to a 512-glyph
    // font is 512, with its rows at 512 * height.
    base.glyphOf.emplace(code, base.glyphCount);
    ++base.glyphCount;
  }
  return base;
}

// A height other than 8 selects the 16-pixel files, and one that is neither 8 nor 16 then fails
// the height test below.
PsfLoad LoadScreenFont(int16_t height) {
  PsfLoad base = LoadPsfFont(height == 8 ? Font8Path : Font16Path);
  if (!base.font) {
    return base;
  }
  const PsfLoad extra = LoadPsfFont(height == 8 ? Supplement8Path : Supplement16Path);
  if (!extra.font) {
    return extra;
  }
  // Tested before merging, because SupplementFont skips unequal heights without reporting them.
  if (base.font->height != height || extra.font->height != height) {
    return Failure("the console fonts are not " + std::to_string(height) + " pixels high");
  }
  base.font = SupplementFont(std::move(*base.font), *extra.font);
  return base;
}

int16_t GlyphForCp437(const PsfFont& font, uint8_t byte) {
  if (font.glyphOf.empty()) {
    return byte;
  }
  const char32_t code = Cp437ToUnicode(byte);
  // The look-alike is used only if the exact character is absent: U+25BA falls back to U+25B6,
  // while other codes stand for themselves and go on to the replacement glyphs.
  const char32_t lookAlike = code == U'\u25BA' ? U'\u25B6' : code == U'\u25C4' ? U'\u25C0' : code;
  return font.glyphOf.contains(code) ? font.glyphOf.at(code) : GlyphForUnicode(font, lookAlike);
}

int16_t GlyphForUnicode(const PsfFont& font, char32_t code) {
  for (const char32_t candidate : {code, U'\uFFFD', U'?'}) {
    const auto found = font.glyphOf.find(candidate);
    if (found != font.glyphOf.end()) {
      return found->second;
    }
  }
  // Reached when the table has neither the character nor either replacement; glyph 0 keeps the
  // result a valid index.
  return 0;
}

// At height 16 the result has 4096 bytes, and row 3 of byte 65 is at 65 * 16 + 3 = 1043.
std::vector<uint8_t> Cp437GlyphRows(const PsfFont& font) {
  std::vector<uint8_t> rows;
  rows.reserve(size_t{256} * static_cast<size_t>(font.height));
  for (int byte = 0; byte < 256; ++byte) {
    const int16_t glyph = GlyphForCp437(font, static_cast<uint8_t>(byte));
    for (int16_t row = 0; row < font.height; ++row) {
      rows.push_back(GlyphRow(font, glyph, row));
    }
  }
  return rows;
}
