// A terminal emulator for the tests and the capture tool: libvterm fed with the bytes a program
// writes, read back cell by cell as a glyph and its colours in VGA numbering.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

// How a cell's colour was given: the terminal's default, one of the 16 theme colours, an entry 16
// to 255 of the 256-colour palette, or 24 bits.
enum class VtermColorKind { Default, Indexed, Palette256, Rgb };

struct VtermColor {
  VtermColorKind kind = VtermColorKind::Default;
  // The VGA colour 0 to 15: an ANSI index turned back into VGA numbering (bits 0 and 2 swapped),
  // or the RGB value found in the VGA palette; -1 for the default colour or any other colour.
  int vga = -1;

  bool operator==(const VtermColor&) const = default;
};

struct VtermCell {
  char32_t glyph = U' ';  // the first code point; an empty cell reads as a space
  int width = 1;
  VtermColor ink;
  VtermColor paper;
  bool blink = false;
  bool reverse = false;
};

class VtermScreen {
 public:
  VtermScreen(int rows, int columns);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int rows, int columns);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // Row and column counted from 1.
  VtermCell At(int row, int column) const;
  // The text of a row, trailing blanks removed, as UTF-8.
  std::string RowText(int row) const;
  int CursorRow() const;     // from 1
  int CursorColumn() const;  // from 1
  bool CursorVisible() const { return cursorVisible_; }
  bool OnAlternateScreen() const { return alternate_; }
  // Lines that output scrolled off the top of the normal screen since the last resize.
  int ScrolledLines() const { return scrolledLines_; }

  // For libvterm's callbacks.
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
  void SetAlternate(bool alternate) { alternate_ = alternate; }
  void CountScroll() { ++scrolledLines_; }

 private:
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_ = 0;
  int columns_ = 0;
  bool cursorVisible_ = true;
  bool alternate_ = false;
  int scrolledLines_ = 0;
};
