#include "display/TerminalRenderer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/Cp437.h"

// How it works. Every terminal cell of the picture has a "look": the glyph it shows, its ink and
// paper colours (VGA numbers) and whether it blinks, packed into 32 bits in a canonical form, so
// that two looks are equal exactly when a viewer sees the same thing (a blank cell has no ink; a
// lower half block is an upper half block with the colours swapped; a full block is a blank of
// its ink colour). The renderer keeps the looks it believes the terminal shows, computes the
// wanted looks from the emulated screen, and writes only the cells whose looks differ, choosing
// for each gap between changed cells the cheaper of moving the cursor and rewriting the gap.

namespace {

using Look = uint32_t;

constexpr Look UnknownLook = 0xFFFFFFFFu;  // never equal to a real look: the cell must be painted
constexpr char32_t UpperHalf = U'\u2580';
constexpr char32_t LowerHalf = U'\u2584';
constexpr char32_t FullBlock = U'\u2588';
constexpr char32_t LeftHalf = U'\u258C';
constexpr char32_t RightHalf = U'\u2590';
constexpr int16_t HalfBlockRows = BlockRows / 2;

constexpr Look MakeLook(char32_t glyph, int ink, int paper, int blink) {
  return static_cast<Look>(glyph) | (static_cast<Look>(ink) << 21) |
         (static_cast<Look>(paper) << 25) | (static_cast<Look>(blink) << 29);
}
constexpr Look BlankLook(int paper) { return MakeLook(U' ', 0, paper, 0); }
constexpr char32_t GlyphOf(Look look) { return look & 0x1FFFFF; }
constexpr int InkOf(Look look) { return static_cast<int>((look >> 21) & 15); }
constexpr int PaperOf(Look look) { return static_cast<int>((look >> 25) & 15); }
constexpr int BlinkOf(Look look) { return static_cast<int>((look >> 29) & 1); }

// The canonical look of a glyph in ink on paper.
Look CanonicalLook(char32_t glyph, int ink, int paper, int blink) {
  if (glyph == U' ' || glyph == U'\u00A0' || ink == paper) {
    return BlankLook(paper);
  }
  if (glyph == FullBlock && blink == 0) {
    return BlankLook(ink);
  }
  if (blink == 0 && glyph == LowerHalf) {
    return MakeLook(UpperHalf, paper, ink, 0);
  }
  if (blink == 0 && glyph == RightHalf) {
    return MakeLook(LeftHalf, paper, ink, 0);
  }
  return MakeLook(glyph, ink, paper, blink);
}

enum class View { Full, HalfBlock, Notice };

struct Layout {
  View view = View::Notice;
  int rowOffset = 0;     // terminal rows above the picture
  int columnOffset = 0;  // terminal columns left of the picture
  int rowsShown = 0;     // terminal rows of the picture that are painted
};

struct SgrState {
  int ink = -1;  // -1: not a VGA colour (the terminal's default or unknown)
  int paper = -1;
  int blink = -1;
};

struct CursorState {
  bool known = false;
  bool pendingWrap = false;  // written into the last column: the column is not to be trusted
  int row = 0;               // terminal row and column, from 1
  int column = 0;
};

struct RendererState {
  ColorMode colorMode = ColorMode::Ansi16;
  TerminalSize size{};
  bool onAlternate = false;
  bool repaint = true;         // the next refresh clears and paints everything
  bool noticeShown = false;    // the too-small notice stands on the screen
  int16_t layoutRows = 0;      // the emulated mode the shown looks belong to
  Layout layout{};
  SgrState sgr{};
  CursorState cursor{};
  std::array<Look, MaxScreenCells> shown{};
  std::array<Look, MaxScreenCells> wanted{};
  std::string out;
};

RendererState state;

// The Unicode glyph of every code-page-437 byte, made once.
struct GlyphBytes {
  std::array<char32_t, 256> code{};
};

const GlyphBytes& Glyphs() {
  static const GlyphBytes table = [] {
    GlyphBytes made;
    for (int byte = 0; byte < 256; ++byte) {
      made.code[byte] = Cp437ToUnicode(static_cast<uint8_t>(byte));
    }
    return made;
  }();
  return table;
}

constexpr std::array<std::array<uint8_t, 3>, 16> VgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// A small text being built without allocating.
struct Scratch {
  char text[96];
  int length = 0;
  void Put(char c) { text[length++] = c; }
  void Put(const char* s) {
    while (*s != 0) text[length++] = *s++;
  }
  void PutNumber(int value) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    while (count > 0) text[length++] = digits[--count];
  }
};

void PutColor(Scratch& s, ColorMode mode, int vga, bool background) {
  if (mode == ColorMode::TrueColor) {
    s.Put(background ? "48;2;" : "38;2;");
    s.PutNumber(VgaPalette[static_cast<size_t>(vga)][0]);
    s.Put(';');
    s.PutNumber(VgaPalette[static_cast<size_t>(vga)][1]);
    s.Put(';');
    s.PutNumber(VgaPalette[static_cast<size_t>(vga)][2]);
    return;
  }
  const int low = vga & 7;
  const int ansi = ((low & 1) << 2) | (low & 2) | ((low >> 2) & 1);
  const int base = (vga >= 8 ? 90 : 30) + (background ? 10 : 0);
  s.PutNumber(base + ansi);
}

// The SGR sequence that brings `sgr` to the wanted ink, paper and blink (-1: either is fine),
// appended to `s`; `sgr` is updated.
void PutSgr(Scratch& s, SgrState& sgr, int ink, int paper, int blink) {
  const bool changeInk = ink >= 0 && sgr.ink != ink;
  const bool changePaper = paper >= 0 && sgr.paper != paper;
  const bool changeBlink = blink >= 0 && sgr.blink != blink;
  if (!changeInk && !changePaper && !changeBlink) {
    return;
  }
  s.Put("\x1b[");
  bool first = true;
  if (changeBlink) {
    s.Put(blink != 0 ? "5" : "25");
    sgr.blink = blink;
    first = false;
  }
  if (changeInk) {
    if (!first) s.Put(';');
    PutColor(s, state.colorMode, ink, false);
    sgr.ink = ink;
    first = false;
  }
  if (changePaper) {
    if (!first) s.Put(';');
    PutColor(s, state.colorMode, paper, true);
    sgr.paper = paper;
  }
  s.Put('m');
}

// The bytes that make the terminal show `look` at the cursor, given and updating the SGR state.
void PutLook(Scratch& s, SgrState& sgr, Look look) {
  const char32_t glyph = GlyphOf(look);
  if (glyph == U' ') {
    PutSgr(s, sgr, -1, PaperOf(look), -1);
    s.Put(' ');
    return;
  }
  int ink = InkOf(look);
  int paper = PaperOf(look);
  char32_t shown = glyph;
  if (BlinkOf(look) == 0 && (glyph == UpperHalf || glyph == LeftHalf)) {
    // The glyph and its complement with the colours swapped look the same: take the one that
    // needs fewer colour changes.
    const int straight = (sgr.ink != ink) + (sgr.paper != paper);
    const int swapped = (sgr.ink != paper) + (sgr.paper != ink);
    if (swapped < straight) {
      std::swap(ink, paper);
      shown = glyph == UpperHalf ? LowerHalf : RightHalf;
    }
  }
  PutSgr(s, sgr, ink, paper, BlinkOf(look));
  const Utf8Bytes utf8 = Utf8Of(shown);
  std::memcpy(s.text + s.length, utf8.bytes.data(), static_cast<size_t>(utf8.length));
  s.length += utf8.length;
}

// --- Layout ---------------------------------------------------------------------------------

Layout LayoutFor(int16_t screenRows, TerminalSize size) {
  Layout layout;
  if (size.columns < ScreenColumns || size.rows < 24) {
    layout.view = View::Notice;
    return layout;
  }
  if (screenRows != BlockRows) {
    layout.view = View::Full;
    layout.rowsShown = std::min<int>(screenRows, size.rows);
    return layout;
  }
  layout.columnOffset = (size.columns - ScreenColumns) / 2;
  if (size.rows >= BlockRows) {
    layout.view = View::Full;
    layout.rowsShown = BlockRows;
    layout.rowOffset = (size.rows - BlockRows) / 2;
    return layout;
  }
  layout.view = View::HalfBlock;
  layout.rowsShown = std::min<int>(HalfBlockRows, size.rows);
  layout.rowOffset = (size.rows - layout.rowsShown) / 2;
  return layout;
}

// The looks the terminal should show for `screen` in the current layout.
void ComputeWanted(const TextScreen& screen) {
  const Layout& layout = state.layout;
  const GlyphBytes& glyphs = Glyphs();
  if (layout.view == View::Full) {
    const int count = layout.rowsShown * ScreenColumns;
    for (int i = 0; i < count; ++i) {
      const ScreenCell cell = screen.cells[static_cast<size_t>(i)];
      const int ink = cell.attribute & 15;
      const int paper = (cell.attribute >> 4) & 7;
      const int blink = cell.attribute >> 7;
      state.wanted[static_cast<size_t>(i)] =
          CanonicalLook(glyphs.code[cell.character], ink, paper, blink);
    }
    return;
  }
  if (layout.view == View::HalfBlock) {
    for (int row = 0; row < layout.rowsShown; ++row) {
      for (int column = 0; column < ScreenColumns; ++column) {
        const size_t upperIndex = static_cast<size_t>(2 * row * ScreenColumns + column);
        const int upper = HalfBlockColor(screen.cells[upperIndex]);
        const int lower = HalfBlockColor(screen.cells[upperIndex + ScreenColumns]);
        state.wanted[static_cast<size_t>(row * ScreenColumns + column)] =
            upper == lower ? BlankLook(upper) : MakeLook(UpperHalf, upper, lower, 0);
      }
    }
  }
}

// --- Cursor movement ------------------------------------------------------------------------

void PutMove(Scratch& s, int row, int column) {
  const CursorState& cursor = state.cursor;
  // Candidates: the absolute position, and, where the cursor is known, relative moves.
  Scratch best;
  best.Put("\x1b[");
  if (row != 1 || column != 1) {
    best.PutNumber(row);
    if (column != 1) {
      best.Put(';');
      best.PutNumber(column);
    }
  }
  best.Put('H');
  if (cursor.known) {
    Scratch relative;
    bool possible = true;
    int fromColumn = cursor.column;
    bool columnKnown = !cursor.pendingWrap;
    if (row != cursor.row) {
      if (row > cursor.row && column == 1 && row - cursor.row <= 3) {
        relative.Put('\r');
        for (int k = cursor.row; k < row; ++k) relative.Put('\n');
        fromColumn = 1;
        columnKnown = true;
      } else if (columnKnown) {
        relative.Put("\x1b[");
        const int distance = std::abs(row - cursor.row);
        if (distance != 1) relative.PutNumber(distance);
        relative.Put(row > cursor.row ? 'B' : 'A');
      } else {
        possible = false;
      }
    }
    if (possible && (!columnKnown || fromColumn != column)) {
      if (column == 1) {
        relative.Put('\r');
      } else if (!columnKnown) {
        relative.Put('\r');
        relative.Put("\x1b[");
        if (column - 1 != 1) relative.PutNumber(column - 1);
        relative.Put('C');
      } else if (column > fromColumn) {
        relative.Put("\x1b[");
        if (column - fromColumn != 1) relative.PutNumber(column - fromColumn);
        relative.Put('C');
      } else if (fromColumn - column <= 3) {
        for (int k = column; k < fromColumn; ++k) relative.Put('\b');
      } else {
        relative.Put("\x1b[");
        relative.PutNumber(fromColumn - column);
        relative.Put('D');
      }
    }
    if (possible && relative.length < best.length) {
      best = relative;
    }
  }
  std::memcpy(s.text + s.length, best.text, static_cast<size_t>(best.length));
  s.length += best.length;
  state.cursor = CursorState{true, false, row, column};
}

void Emit(const Scratch& s) { state.out.append(s.text, static_cast<size_t>(s.length)); }

void EmitText(const char* text) { state.out.append(text); }

// The cursor has written a glyph at terminal column `column` of its row.
void AdvanceCursor(int column) {
  if (column >= state.size.columns) {
    state.cursor.pendingWrap = true;
    state.cursor.column = column;
  } else {
    state.cursor.column = column + 1;
  }
}

// Writes the cells of the picture whose wanted look differs from the shown one.
void PaintChanges() {
  const Layout& layout = state.layout;
  for (int row = 0; row < layout.rowsShown; ++row) {
    const size_t rowStart = static_cast<size_t>(row * ScreenColumns);
    const int terminalRow = layout.rowOffset + row + 1;
    int column = 0;
    while (column < ScreenColumns) {
      if (state.wanted[rowStart + static_cast<size_t>(column)] ==
          state.shown[rowStart + static_cast<size_t>(column)]) {
        ++column;
        continue;
      }
      const int terminalColumn = layout.columnOffset + column + 1;
      Scratch s;
      const CursorState& cursor = state.cursor;
      const bool sameRowBehind = cursor.known && !cursor.pendingWrap &&
                                 cursor.row == terminalRow && cursor.column < terminalColumn &&
                                 cursor.column > layout.columnOffset;
      bool moved = false;
      if (sameRowBehind) {
        // Rewriting the unchanged gap may be cheaper than a cursor move.
        const int gapStart = cursor.column - layout.columnOffset - 1;
        Scratch rewrite;
        SgrState sgr = state.sgr;
        bool fits = true;
        for (int k = gapStart; k < column && fits; ++k) {
          if (rewrite.length > 12) {
            fits = false;
            break;
          }
          PutLook(rewrite, sgr, state.shown[rowStart + static_cast<size_t>(k)]);
        }
        Scratch move;
        CursorState saved = state.cursor;
        PutMove(move, terminalRow, terminalColumn);
        if (fits && rewrite.length <= move.length) {
          state.cursor = saved;
          state.sgr = sgr;
          Emit(rewrite);
          AdvanceCursor(terminalColumn - 1);
        } else {
          Emit(move);
        }
        moved = true;
      }
      if (!moved && !(state.cursor.known && !state.cursor.pendingWrap &&
                      state.cursor.row == terminalRow && state.cursor.column == terminalColumn)) {
        PutMove(s, terminalRow, terminalColumn);
        Emit(s);
        s.length = 0;
      }
      const Look look = state.wanted[rowStart + static_cast<size_t>(column)];
      PutLook(s, state.sgr, look);
      Emit(s);
      state.shown[rowStart + static_cast<size_t>(column)] = look;
      AdvanceCursor(terminalColumn);
      ++column;
    }
  }
}

void ClearTerminal() {
  EmitText("\x1b[0m\x1b[H\x1b[2J");
  state.sgr = SgrState{-1, -1, 0};
  state.cursor = CursorState{true, false, 1, 1};
  state.shown.fill(UnknownLook);
  state.noticeShown = false;
}

void PaintNotice() {
  char line[160];
  std::snprintf(line, sizeof line,
                "quiet-rain needs a terminal of at least 80 x 24; this one is %d x %d",
                state.size.columns, state.size.rows);
  const size_t width = static_cast<size_t>(std::max<int>(state.size.columns, 1));
  state.out.append(line, std::min(std::strlen(line), width));
  state.cursor.known = false;
  state.noticeShown = true;
}

}  // namespace

uint8_t HalfBlockColor(const ScreenCell& cell) {
  if (cell.character == 0 || cell.character == BlankCharacter || cell.character == 255) {
    return static_cast<uint8_t>((cell.attribute >> 4) & 7);
  }
  return static_cast<uint8_t>(cell.attribute & 15);
}

std::string SgrColorParameters(ColorMode colorMode, uint8_t vgaColor, bool background) {
  Scratch s;
  PutColor(s, colorMode, vgaColor & 15, background);
  return std::string(s.text, static_cast<size_t>(s.length));
}

void ResetRenderer(ColorMode colorMode, TerminalSize size) {
  state.colorMode = colorMode;
  state.size = size;
  state.onAlternate = false;
  state.repaint = true;
  state.noticeShown = false;
  state.layoutRows = 0;
  state.sgr = SgrState{};
  state.cursor = CursorState{};
  state.shown.fill(UnknownLook);
  // The largest refresh: every cell of the 80 x 50 screen with two 24-bit colours and a glyph.
  state.out.reserve(256 * 1024);
}

void RepaintRenderer(TerminalSize size) {
  state.size = size;
  state.repaint = true;
  state.noticeShown = false;
  state.sgr = SgrState{};
  state.cursor = CursorState{};
  state.shown.fill(UnknownLook);
}

std::string_view RenderRefresh(const TextScreen& screen) {
  state.out.clear();
  const bool wantAlternate = screen.rows == BlockRows;
  EmitText("\x1b[?2026h");
  const size_t emptyLength = state.out.size();

  if (wantAlternate != state.onAlternate) {
    if (wantAlternate) {
      EmitText("\x1b[?1049h");
    } else {
      EmitText("\x1b[?1049l");
    }
    state.onAlternate = wantAlternate;
    state.repaint = true;
  }
  if (screen.rows != state.layoutRows) {
    state.repaint = true;
  }
  if (state.repaint) {
    state.layoutRows = screen.rows;
    state.layout = LayoutFor(screen.rows, state.size);
    ClearTerminal();
    // The cursor: hidden on the alternate screen, shown at the print position on the normal one
    // (said again at every repaint, since a stop or another program may have changed it).
    EmitText(state.onAlternate ? "\x1b[?25l" : "\x1b[?25h");
    state.repaint = false;
  }

  if (state.layout.view == View::Notice) {
    if (!state.noticeShown) {
      PaintNotice();
    }
  } else {
    ComputeWanted(screen);
    PaintChanges();
    if (!state.onAlternate) {
      const int row = std::min<int>(screen.printRow, state.layout.rowsShown);
      const int column = std::min<int>(screen.printColumn, ScreenColumns);
      const CursorState& cursor = state.cursor;
      if (!(cursor.known && !cursor.pendingWrap && cursor.row == row &&
            cursor.column == column)) {
        Scratch s;
        PutMove(s, row, column);
        Emit(s);
      }
    }
  }

  if (state.out.size() == emptyLength) {
    state.out.clear();
    return std::string_view();
  }
  EmitText("\x1b[?2026l");
  return std::string_view(state.out);
}

std::string RenderClose() {
  std::string out;
  if (state.onAlternate) {
    out += "\x1b[?1049l";
    state.onAlternate = false;
    state.repaint = true;
  }
  out += "\x1b[0m\x1b[?25h";
  state.sgr = SgrState{};
  return out;
}

bool RendererOnAlternateScreen() { return state.onAlternate; }

bool TerminalFitsBlockMode(TerminalSize size) {
  return size.columns >= ScreenColumns && size.rows >= 24;
}
