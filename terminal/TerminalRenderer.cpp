// The terminal renderer: looks, layouts, colours, cursor moves and the refresh itself.
#include "terminal/TerminalRenderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "pc/Cp437.h"
#include "terminal/DimBackgrounds.h"
#include "terminal/Palette256.h"

// How it works. Every terminal cell of the picture has a "look": the glyph it shows, its ink and
// paper colours (VGA numbers) and whether it blinks, packed into 32 bits in a canonical form, so
// that two looks are equal exactly when a viewer sees the same thing (a blank cell has no ink; a
// lower half block is an upper half block with the colours swapped; a full block is a blank of
// its ink colour). The renderer keeps the looks it believes the terminal shows, computes the
// wanted looks from the emulated screen, and writes only the cells whose looks differ, choosing
// for each gap between changed cells the cheaper of moving the cursor and rewriting the gap, and
// for each move the shortest of the terminal's ways to make it. A run of blanks may instead be
// erased: the erase commands fill with the current background colour, so the SGR paper is set to
// the blank's first, and an erase is only used where everything it clears belongs to the run
// (never the margins around a centred picture, never a cell waiting to wrap, since the cursor is
// moved onto the run's first cell before), and only on a terminal that erases in that colour.
// Where a choice depends on what follows, both ways are written and the shorter kept.

namespace {

using Look = uint32_t;

// Never equal to a real look: the cell must be painted.
constexpr Look UnknownLook = 0xFFFFFFFFu;
// The largest refresh, every cell of the wide view with a glyph and two 24-bit colours, fits.
constexpr size_t OutputReserveBytes = 512 * 1024;
// OSC 11: the terminal's default background, which also fills its border, set to the VGA's black.
constexpr std::string_view BlackBackground = "\x1b]11;rgb:0000/0000/0000\x1b\\";

// The largest window laid out: more cells each way than an 8K screen holds in the smallest font
// anyone reads (5 x 10 pixels: 1536 x 432). A terminal may claim any size; laid out in a larger
// one, the picture would stand in its middle, and where the margins are written cell by cell
// (GNU screen) a claim of 9999 x 9999 would cost 100 MB a repaint. The picture and its black
// margins stand in this much of such a window, at its top left.
constexpr TerminalSize LargestWindow{2048, 1024};

TerminalSize WithinLargestWindow(TerminalSize size) {
  return TerminalSize{std::min(size.columns, LargestWindow.columns),
                      std::min(size.rows, LargestWindow.rows)};
}

constexpr Look MakeLook(char32_t glyph, int ink, int paper, int blink) {
  return static_cast<Look>(glyph) | (static_cast<Look>(ink) << 21) |
         (static_cast<Look>(paper) << 25) | (static_cast<Look>(blink) << 29);
}
constexpr Look BlankLook(int paper) { return MakeLook(U' ', 0, paper, 0); }
constexpr char32_t GlyphOf(Look look) { return look & 0x1FFFFF; }
constexpr int InkOf(Look look) { return static_cast<int>((look >> 21) & 15); }
constexpr int PaperOf(Look look) { return static_cast<int>((look >> 25) & 15); }
constexpr int LookBlinks(Look look) { return static_cast<int>((look >> 29) & 1); }

// The colours and blink of a look, without its glyph.
constexpr Look PenOf(Look look) { return look & ~Look{0x1FFFFF}; }

// A look that shows a letter or another glyph that is no block element: the text on the screen.
constexpr bool IsLetterLook(Look look) {
  const char32_t glyph = GlyphOf(look);
  return glyph != U' ' && (glyph < U'\u2580' || glyph > U'\u259F');
}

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

// Whether the terminal shows VGA colour `color` as a background: all 16 but where it shows only
// the eight dim ones.
constexpr bool ShowsAsPaper(ColorMode mode, int color) {
  return mode != ColorMode::Ansi16DimBackgrounds || color < 8;
}

// The look as the terminal is to draw it: where its backgrounds are only the eight dim colours,
// with the bright colour in the ink (see DimBackgrounds.h); everywhere else as it is. Such looks
// are canonical too, with no bright paper: a bright solid cell is a full block, a half block with
// a bright half the one whose ink that half is.
Look ForBackgrounds(ColorMode mode, Look look) {
  if (ShowsAsPaper(mode, PaperOf(look))) {
    return look;
  }
  const CellColors cell = OnDimBackgrounds(
      {GlyphOf(look), static_cast<uint8_t>(InkOf(look)), static_cast<uint8_t>(PaperOf(look))});
  return MakeLook(cell.glyph, cell.ink, cell.paper, LookBlinks(look));
}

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

using Scratch = BoundedText<96>;

constexpr int DigitCount(int number) { return number < 10 ? 1 : 1 + DigitCount(number / 10); }

// The length of a cursor step of `distance`, which leaves out a distance of 1.
constexpr int StepLength(int distance) { return distance == 1 ? 3 : 3 + DigitCount(distance); }

void PutColor(Scratch& s, ColorMode mode, int vga, bool background) {
  if (mode == ColorMode::TrueColor) {
    const Rgb& rgb = VgaPalette[static_cast<size_t>(vga)];
    s.Put(background ? "48;2;" : "38;2;");
    s.PutNumber(rgb.red);
    s.Put(';');
    s.PutNumber(rgb.green);
    s.Put(';');
    s.PutNumber(rgb.blue);
    return;
  }
  if (mode == ColorMode::Indexed256) {
    s.Put(background ? "48;5;" : "38;5;");
    s.PutNumber(Palette256Of(static_cast<uint8_t>(vga)));
    return;
  }
  if (mode == ColorMode::Ansi16DimBackgrounds && !background && vga < 8) {
    // The Linux console takes 90-97 as bold too, which 30-37 leave on: normal intensity first.
    s.Put("22;");
  }
  const int base = (vga >= 8 ? 90 : 30) + (background ? 10 : 0);
  s.PutNumber(base + (AnsiColorOf(static_cast<uint8_t>(vga)) & 7));
}

// The looks of the two terminal columns that show one emulated cell in the wide view. A block
// element fills both, split where it is the left or the right half; a letter stands in the left
// one, with a blank of its paper beside it, so that it stays a letter.
std::pair<Look, Look> WideLooks(char32_t glyph, int ink, int paper, int blink) {
  const Look solid = CanonicalLook(FullBlock, ink, paper, blink);
  const Look blank = BlankLook(paper);
  if (glyph == LeftHalf) {
    return {solid, blank};
  }
  if (glyph == RightHalf) {
    return {blank, solid};
  }
  const Look look = CanonicalLook(glyph, ink, paper, blink);
  return {look, IsLetterLook(look) ? blank : look};
}

}  // namespace

// The SGR sequence that brings `sgr` to the wanted ink, paper and blink (-1: either is fine),
// appended to `s`; `sgr` is updated. It changes what differs, or resets the attributes first
// (SGR 0) and sets what is wanted where that is shorter: where the blink must go and both colours
// change, "0" is shorter than "25".
void TerminalRenderer::PutSgr(Scratch& s, SgrState& sgr, int ink, int paper, int blink) const {
  const bool changeInk = ink >= 0 && sgr.ink != ink;
  const bool changePaper = paper >= 0 && sgr.paper != paper;
  const bool changeBlink = blink >= 0 && sgr.blink != blink;
  if (!changeInk && !changePaper && !changeBlink) {
    return;
  }
  const int newInk = changeInk ? ink : -1;
  const int newPaper = changePaper ? paper : -1;
  const int newBlink = changeBlink ? blink : -1;
  if (changeInk) sgr.ink = ink;
  if (changePaper) sgr.paper = paper;
  if (changeBlink) sgr.blink = blink;
  if (newBlink != 0) {
    // Only where the blink goes can a reset be the shorter way.
    s.Put("\x1b[");
    PutSgrParameters(s, newBlink, newInk, newPaper);
    return;
  }
  Scratch changed;
  changed.Put("\x1b[");
  PutSgrParameters(changed, newBlink, newInk, newPaper);
  Scratch reset;
  reset.Put(ink >= 0 || paper >= 0 ? "\x1b[0;" : "\x1b[0");
  PutSgrParameters(reset, -1, ink, paper);
  if (reset.Length() < changed.Length()) {
    s.Put(reset.View());
    sgr = SgrState{ink, paper, 0};
    return;
  }
  s.Put(changed.View());
}

// The parameters that set the blink, ink and paper that are not -1, separated by semicolons, and
// the final "m".
void TerminalRenderer::PutSgrParameters(Scratch& s, int blink, int ink, int paper) const {
  bool first = true;
  if (blink >= 0) {
    s.Put(blink != 0 ? "5" : "25");
    first = false;
  }
  if (ink >= 0) {
    if (!first) s.Put(';');
    PutColor(s, colorMode_, ink, false);
    first = false;
  }
  if (paper >= 0) {
    if (!first) s.Put(';');
    PutColor(s, colorMode_, paper, true);
  }
  s.Put('m');
}

// The bytes that make the terminal show `look` at the cursor, given and updating the SGR state.
void TerminalRenderer::PutLook(Scratch& s, SgrState& sgr, Look look) const {
  const char32_t glyph = GlyphOf(look);
  if (glyph == U' ') {
    // A solid cell is a blank on its colour, never a full block: a terminal that draws the block
    // from its font leaves seams of the paper between neighbouring blocks. (Where the colour
    // cannot be a background, ForBackgrounds has made the look a full block already.)
    PutSgr(s, sgr, -1, PaperOf(look), -1);
    s.Put(' ');
    return;
  }
  int ink = InkOf(look);
  int paper = PaperOf(look);
  char32_t shown = glyph;
  if (LookBlinks(look) == 0 && (glyph == UpperHalf || glyph == LeftHalf) &&
      ShowsAsPaper(colorMode_, ink)) {
    // The glyph and its complement with the colours swapped look the same, where the ink may be
    // a background too: take the one that needs fewer colour changes.
    const int straight = (sgr.ink != ink) + (sgr.paper != paper);
    const int swapped = (sgr.ink != paper) + (sgr.paper != ink);
    if (swapped < straight) {
      std::swap(ink, paper);
      shown = glyph == UpperHalf ? LowerHalf : RightHalf;
    }
  }
  PutSgr(s, sgr, ink, paper, LookBlinks(look));
  s.Put(Utf8Of(shown).View());
}

// The index of the picture's terminal cell `row`, `column` (from 0) in the arrays of looks.
size_t TerminalRenderer::CellIndex(int row, int column) const {
  return static_cast<size_t>(row * layout_.columnsShown + column);
}

// The looks the terminal should show for `screen` in the current layout. Only the cells that
// changed since the last refresh in this layout are worked out again (in the half-block view, the
// rows): most refreshes change a few hundred cells of the 4,000.
void TerminalRenderer::ComputeWanted(const TextScreen& screen) {
  if (layout_.view == View::HalfBlock) {
    ComputeWantedHalfBlocks(screen);
  } else {
    ComputeWantedCells(screen);
  }
  computedValid_ = true;
}

// One emulated cell is one terminal cell in the full view, two in the wide view.
void TerminalRenderer::ComputeWantedCells(const TextScreen& screen) {
  const GlyphBytes& glyphs = Glyphs();
  const bool wide = layout_.view == View::Wide;
  constexpr size_t RowBytes = ScreenColumns * sizeof(ScreenCell);
  for (int row = 0; row < layout_.rowsShown; ++row) {
    const auto first = static_cast<size_t>(row * ScreenColumns);
    // Most rows of a refresh did not change at all: one comparison of the row passes them by.
    if (computedValid_ &&
        std::memcmp(&screen.cells[first], &computedCells_[first], RowBytes) == 0) {
      continue;
    }
    for (int column = 0; column < ScreenColumns; ++column) {
      const size_t index = first + static_cast<size_t>(column);
      const ScreenCell cell = screen.cells[index];
      if (computedValid_ && computedCells_[index] == cell) {
        continue;
      }
      computedCells_[index] = cell;
      const char32_t glyph = glyphs.code[cell.character];
      const int ink = ForegroundOf(cell.attribute);
      const int paper = BackgroundOf(cell.attribute);
      const int blink = BlinkOf(cell.attribute);
      if (wide) {
        const auto [left, right] = WideLooks(glyph, ink, paper, blink);
        wanted_[CellIndex(row, 2 * column)] = ForBackgrounds(colorMode_, left);
        wanted_[CellIndex(row, 2 * column + 1)] = ForBackgrounds(colorMode_, right);
      } else {
        wanted_[CellIndex(row, column)] =
            ForBackgrounds(colorMode_, CanonicalLook(glyph, ink, paper, blink));
      }
    }
  }
}

// For every picture row, the blank look that it and every row below it show throughout, or
// UnknownLook where they do not: where an erase may run to the picture's end.
void TerminalRenderer::ComputeBlankRows() {
  for (int row = layout_.rowsShown - 1; row >= 0; --row) {
    Look look = wanted_[CellIndex(row, 0)];
    for (int column = 1; column < layout_.columnsShown && look != UnknownLook; ++column) {
      if (wanted_[CellIndex(row, column)] != look) look = UnknownLook;
    }
    const bool below =
        row + 1 == layout_.rowsShown || blankFromRow_[static_cast<size_t>(row + 1)] == look;
    blankFromRow_[static_cast<size_t>(row)] = GlyphOf(look) == U' ' && below ? look : UnknownLook;
  }
}

// Each terminal cell shows two emulated rows, the upper one as its ink and the lower as its paper.
void TerminalRenderer::ComputeWantedHalfBlocks(const TextScreen& screen) {
  for (int row = 0; row < layout_.rowsShown; ++row) {
    const auto upperIndex = static_cast<size_t>(2 * (row + layout_.firstRowShown) * ScreenColumns);
    const auto from = screen.cells.begin() + static_cast<std::ptrdiff_t>(upperIndex);
    const auto seen = computedCells_.begin() + static_cast<std::ptrdiff_t>(upperIndex);
    if (computedValid_ && std::equal(from, from + 2 * ScreenColumns, seen)) {
      continue;
    }
    std::copy(from, from + 2 * ScreenColumns, seen);
    for (int column = 0; column < ScreenColumns; ++column) {
      const auto index = upperIndex + static_cast<size_t>(column);
      const int upper = HalfBlockColor(screen.cells[index]);
      const int lower = HalfBlockColor(screen.cells[index + ScreenColumns]);
      wanted_[CellIndex(row, column)] = ForBackgrounds(
          colorMode_, upper == lower ? BlankLook(upper) : MakeLook(UpperHalf, upper, lower, 0));
    }
  }
}

// The absolute move to terminal `row` and `column` (CUP), leaving out the numbers that are 1.
void TerminalRenderer::PutAbsoluteMove(Scratch& s, int row, int column) {
  s.Put("\x1b[");
  if (row != 1 || column != 1) {
    s.PutNumber(row);
    if (column != 1) {
      s.Put(';');
      s.PutNumber(column);
    }
  }
  s.Put('H');
}

// One relative step of `distance` cells in the direction of the CSI `final` (A, B, C or D),
// leaving out a distance of 1, which is the terminal's default.
void TerminalRenderer::PutCursorStep(Scratch& s, int distance, char final) {
  s.Put("\x1b[");
  if (distance != 1) s.PutNumber(distance);
  s.Put(final);
}

// The relative move from the known cursor to terminal `row` and `column`: a move within the row,
// then one within the column, each the shortest of the ways to make it, or a cursor next or
// previous line (CNL, CPL) where the column is the first. Appended to `s` unless it is null; the
// length either way.
int TerminalRenderer::PutRelativeMove(Scratch* s, int row, int column) const {
  const int distance = std::abs(row - cursor_.row);
  Scratch steps;
  PutColumnMove(&steps, column);
  PutRowMove(&steps, row);
  const int length = static_cast<int>(steps.Length());
  if (column == 1 && distance != 0 && StepLength(distance) < length) {
    if (s != nullptr) PutCursorStep(*s, distance, row > cursor_.row ? 'E' : 'F');
    return StepLength(distance);
  }
  if (s != nullptr) s->Put(steps.View());
  return length;
}

// The shortest move from the cursor's row to terminal `row` that keeps the column: line feeds
// (the terminal's output has no carriage return added to them), a reverse index for one row up,
// a relative step (CUD, CUU) or the absolute row (VPA). None of them can scroll, since the cursor
// never passes the bottom row or goes above the top one. Appended to `s` unless it is null; the
// length either way.
int TerminalRenderer::PutRowMove(Scratch* s, int row) const {
  const int fromRow = cursor_.row;
  if (row == fromRow) {
    return 0;
  }
  enum class Way { ReverseIndex, LineFeeds, Step, Absolute };
  const int distance = std::abs(row - fromRow);
  Way way = Way::Step;
  int length = StepLength(distance);
  if (fromRow - row == 1) {
    way = Way::ReverseIndex;
    length = 2;
  } else if (row > fromRow && distance <= 3) {
    way = Way::LineFeeds;
    length = distance;
  }
  const int absoluteLength = row == 1 ? 3 : 3 + DigitCount(row);
  if (absoluteLength < length) {
    way = Way::Absolute;
    length = absoluteLength;
  }
  if (s == nullptr) {
    return length;
  }
  switch (way) {
    case Way::ReverseIndex: s->Put("\x1bM"); break;
    case Way::LineFeeds:
      for (int k = 0; k < distance; ++k) s->Put('\n');
      break;
    case Way::Step: PutCursorStep(*s, distance, row > fromRow ? 'B' : 'A'); break;
    case Way::Absolute:
      s->Put("\x1b[");
      if (row != 1) s->PutNumber(row);
      s->Put('d');
      break;
  }
  return length;
}

// The shortest move within the row from the cursor's column to terminal `column`: a carriage
// return for the first column, backspaces, a relative step (CUF, CUB), the absolute column (CHA),
// or a carriage return and a step. A column that is not to be trusted (the cursor waits to wrap)
// is only left by the absolute ones, which also end the wait. Appended to `s` unless it is null;
// the length either way.
int TerminalRenderer::PutColumnMove(Scratch* s, int column) const {
  const int fromColumn = cursor_.column;
  const bool columnKnown = !cursor_.pendingWrap;
  if (columnKnown && fromColumn == column) {
    return 0;
  }
  if (column == 1) {
    if (s != nullptr) s->Put('\r');
    return 1;
  }
  // The candidates in order of preference where they are equally long.
  enum class Way { ReturnAndStep, Forward, Backspaces, Back, Absolute };
  Way way = Way::ReturnAndStep;
  int length = 1 + StepLength(column - 1);
  if (columnKnown) {
    const int distance = std::abs(column - fromColumn);
    const Way relative = column > fromColumn ? Way::Forward
                         : distance <= 3     ? Way::Backspaces
                                             : Way::Back;
    const int relativeLength = relative == Way::Backspaces ? distance : StepLength(distance);
    if (relativeLength <= length) {
      way = relative;
      length = relativeLength;
    }
  }
  if (3 + DigitCount(column) < length) {
    way = Way::Absolute;
    length = 3 + DigitCount(column);
  }
  if (s == nullptr) {
    return length;
  }
  switch (way) {
    case Way::ReturnAndStep:
      s->Put('\r');
      PutCursorStep(*s, column - 1, 'C');
      break;
    case Way::Forward: PutCursorStep(*s, column - fromColumn, 'C'); break;
    case Way::Backspaces:
      for (int k = column; k < fromColumn; ++k) s->Put('\b');
      break;
    case Way::Back: PutCursorStep(*s, fromColumn - column, 'D'); break;
    case Way::Absolute:
      s->Put("\x1b[");
      s->PutNumber(column);
      s->Put('G');
      break;
  }
  return length;
}

// Moves the cursor to terminal `row` and `column` by the shorter of the absolute move and, where
// the cursor is known, the relative one, appended to `s`; from then on the cursor stands there.
void TerminalRenderer::PutMove(Scratch& s, int row, int column) {
  const int absoluteLength = row == 1 && column == 1
                                 ? 3
                                 : 3 + DigitCount(row) + (column != 1 ? 1 + DigitCount(column) : 0);
  Scratch relative;
  if (cursor_.known && PutRelativeMove(&relative, row, column) < absoluteLength) {
    s.Put(relative.View());
  } else {
    PutAbsoluteMove(s, row, column);
  }
  cursor_ = CursorState{true, false, row, column};
}

void TerminalRenderer::Emit(const Scratch& s) { out_.append(s.View()); }

void TerminalRenderer::EmitText(std::string_view text) { out_.append(text); }

// The cursor has written a glyph at terminal column `column` of its row.
void TerminalRenderer::AdvanceCursor(int column) {
  if (column >= size_.columns) {
    cursor_.pendingWrap = true;
    cursor_.column = column;
  } else {
    cursor_.column = column + 1;
  }
}

// Writes the cells of the picture whose wanted look differs from the shown one.
// In the 25-row mode, the changed cells in the order they are read. In the 50-row mode, every
// changed cell grouped by colour, which wins where the changes are runs apart from each
// other (the box dance), most of all in the 256-colour and 24-bit tiers, whose colour changes are
// long. In the half-block view every cell carries two colours, so there are many more pens and
// the colour order cuts a picture into short pieces: there it is weighed against the pictures
// (blanks and blocks) row by row, where neighbours share runs and colours, with the letters after
// them grouped by colour, and the shorter is kept. The row order saves an eighth of the skull's
// bytes there in 16 colours; in the other views it came out at most 0.1 % shorter over a whole
// run, for twice the work at every refresh.
void TerminalRenderer::PaintChanges() {
  if (ShowsTextMode()) {
    for (int row = 0; row < layout_.rowsShown; ++row) {
      PaintRow(row, false);
    }
    return;
  }
  if (layout_.view != View::HalfBlock) {
    PaintByColour(false);
    return;
  }
  const PaintMark before = Mark();
  CopyPictureLooks(shown_, shownBefore_);
  for (int row = 0; row < layout_.rowsShown; ++row) {
    PaintRow(row, true);
  }
  PaintByColour(true);
  const PaintMark after = Mark();
  screenOrder_.assign(out_, before.length);

  RewindTo(before);
  CopyPictureLooks(shownBefore_, shown_);
  PaintByColour(false);
  if (out_.size() - before.length >= screenOrder_.size()) {
    out_.resize(before.length);
    out_ += screenOrder_;
    RewindTo(after);
  }
}

TerminalRenderer::PaintMark TerminalRenderer::Mark() const {
  return PaintMark{out_.size(), sgr_, cursor_, freshFromRow_};
}

// Takes the output back to `mark` and the terminal's state with it (the looks shown apart).
void TerminalRenderer::RewindTo(const PaintMark& mark) {
  out_.resize(mark.length);
  sgr_ = mark.sgr;
  cursor_ = mark.cursor;
  freshFromRow_ = mark.freshFromRow;
}

// Only the looks of the picture's own cells are copied, not the whole arrays.
void TerminalRenderer::CopyPictureLooks(const LookArray& from, LookArray& to) const {
  std::copy_n(from.begin(), layout_.rowsShown * layout_.columnsShown, to.begin());
}

// Writes the changed cells of picture row `row`, from left to right; with `lettersApart`, all but
// the letters.
void TerminalRenderer::PaintRow(int row, bool lettersApart) {
  for (int column = 0; column < layout_.columnsShown; ++column) {
    const size_t index = CellIndex(row, column);
    if (wanted_[index] != shown_[index] && !(lettersApart && IsLetterLook(wanted_[index]))) {
      BringCursorTo(row, column);
      if (GlyphOf(wanted_[index]) == U' ') {
        column = PaintBlankRun(row, column, lettersApart) - 1;
      } else {
        PaintCell(row, column);
      }
    }
  }
}

// Writes the changes as PaintChanges does where the refresh then stays within `budgetBytes`.
// Otherwise it starts again from what the terminal showed and writes the changed rows one by one,
// the whole of each row, until the budget is spent: the viewer sees part of the new screen at
// once and the rest with the next refresh, not a screen in which some colours changed and others
// not yet. The rows go in a sweep from the row that the last cut refresh stopped at, round to the
// row above it, so that every change arrives within a sweep, however often the rows before it
// change.
void TerminalRenderer::PaintWithin(size_t budgetBytes) {
  const PaintMark before = Mark();
  CopyPictureLooks(shown_, shownAtStart_);
  PaintChanges();
  if (out_.size() <= budgetBytes) {
    return;
  }
  RewindTo(before);
  CopyPictureLooks(shownAtStart_, shown_);
  const int rows = layout_.rowsShown;
  resumeRow_ %= std::max(rows, 1);
  for (int k = 0; k < rows; ++k) {
    const int row = (resumeRow_ + k) % rows;
    if (out_.size() >= budgetBytes && AnyRowChanged()) {
      showsAll_ = false;
      resumeRow_ = row;
      return;
    }
    PaintRow(row, false);
  }
}

// Whether any cell of the picture is still to be painted.
bool TerminalRenderer::AnyRowChanged() const {
  const auto end = static_cast<size_t>(layout_.rowsShown * layout_.columnsShown);
  return !std::equal(wanted_.begin(), wanted_.begin() + static_cast<std::ptrdiff_t>(end),
                     shown_.begin());
}

// Whether an erase that runs to the terminal's right edge (EL) stays within the picture's row.
bool TerminalRenderer::EraseInLineFits() const {
  return layout_.columnOffset + layout_.columnsShown == size_.columns;
}

// Whether an erase from picture row `row` to the picture's end leaves the rest of the terminal
// as it is: the erase in display (ED) where the picture fills the terminal's bottom rows from
// edge to edge; inserted lines (IL) at the start of a row, which push the rows below into the
// margin under the picture, where every row pushed is still as the last clear left it.
TerminalRenderer::RestErase TerminalRenderer::RestEraseAt(int row, int column) const {
  const bool fullWidth = layout_.columnOffset == 0 && layout_.columnsShown == size_.columns;
  if (!fullWidth || row + 1 >= layout_.rowsShown) {
    return RestErase::None;
  }
  if (layout_.rowOffset + layout_.rowsShown == size_.rows) {
    return RestErase::Display;
  }
  return column == 0 && freshFromRow_ <= row ? RestErase::Lines : RestErase::None;
}

// Brings picture row `row` from `column`, where the cursor stands and a blank is wanted, to the
// end of the run of that blank: by writing the changed cells, or by one erase in the blank's
// paper, which the erase commands fill with (the terminal's background colour erase): EL where
// the run ends the row at the terminal's edge, ED or IL where every row below is that blank too,
// otherwise ECH. Both ways are written and the shorter is kept, an ECH charged with the step
// past the run that the cursor, left at its start, then needs. Returns the column after the
// part of the picture painted, the row's end where the rows below were painted too.
int TerminalRenderer::PaintBlankRun(int row, int column, bool lettersApart) {
  if (!erasesFill_) {
    // A terminal that erases to its default colour: every blank is written.
    PaintCell(row, column);
    return column + 1;
  }
  const Look blank = wanted_[CellIndex(row, column)];
  int end = column;
  while (end < layout_.columnsShown && wanted_[CellIndex(row, end)] == blank) ++end;
  const bool endsRow = end == layout_.columnsShown;
  const bool blankBelow = endsRow && row + 1 < layout_.rowsShown &&
                          blankFromRow_[static_cast<size_t>(row + 1)] == blank;
  const RestErase rest = blankBelow ? RestEraseAt(row, column) : RestErase::None;

  const size_t start = out_.size();
  const SgrState sgrBefore = sgr_;
  const CursorState cursorBefore = cursor_;
  const int freshBefore = freshFromRow_;
  for (int k = column; k < end; ++k) {
    if (wanted_[CellIndex(row, k)] != shown_[CellIndex(row, k)]) {
      BringCursorTo(row, k);
      PaintCell(row, k);
    }
  }
  if (rest != RestErase::None) {
    for (int below = row + 1; below < layout_.rowsShown; ++below) PaintRow(below, lettersApart);
  }
  const size_t written = out_.size() - start;

  Scratch erase;
  SgrState sgr = sgrBefore;
  const size_t charge = PutErase(erase, sgr, row, column, end, rest);
  const int paintedUpTo = rest != RestErase::None ? layout_.columnsShown : end;
  if (erase.Length() + charge >= written) {
    return paintedUpTo;
  }
  out_.resize(start);
  Emit(erase);
  sgr_ = sgr;
  cursor_ = cursorBefore;
  const int lastRow = rest != RestErase::None ? layout_.rowsShown - 1 : row;
  for (int r = row; r <= lastRow; ++r) {
    const int from = r == row ? column : 0;
    const int to = r == row ? end : layout_.columnsShown;
    std::fill_n(shown_.begin() + static_cast<std::ptrdiff_t>(CellIndex(r, from)), to - from, blank);
  }
  freshFromRow_ = std::max(freshBefore, lastRow + 1);
  return paintedUpTo;
}

// The erase of the run of picture row `row` from `column` up to `end`, the rest of the picture
// with it as `rest` says, in the paper of the run, given and updating the SGR state. Returns what
// an erase by count costs besides: the step past the run that the cursor then needs.
size_t TerminalRenderer::PutErase(Scratch& s, SgrState& sgr, int row, int column, int end,
                                  RestErase rest) const {
  PutSgr(s, sgr, -1, PaperOf(wanted_[CellIndex(row, column)]), -1);
  if (rest == RestErase::Display) {
    s.Put("\x1b[J");
  } else if (rest == RestErase::Lines) {
    PutCursorStep(s, layout_.rowsShown - row, 'L');
  } else if (end == layout_.columnsShown && EraseInLineFits()) {
    s.Put("\x1b[K");
  } else {
    PutCursorStep(s, end - column, 'X');
    Scratch step;
    PutCursorStep(step, end - column, 'C');
    return step.Length();
  }
  return 0;
}

// Writes the changed cells (with `lettersOnly`, the letters), one colour after the other,
// starting with the colours that the terminal is set to now; within a colour, in screen order.
void TerminalRenderer::PaintByColour(bool lettersOnly) {
  // Each cell as one number that sorts as wanted: whether its colours differ from the terminal's
  // now, then its colours, then its place on the screen.
  const Look currentPen =
      PenOf(MakeLook(0, std::max(sgr_.ink, 0), std::max(sgr_.paper, 0), std::max(sgr_.blink, 0)));
  size_t count = 0;
  const auto rowLength = static_cast<size_t>(layout_.columnsShown);
  for (int row = 0; row < layout_.rowsShown; ++row) {
    const size_t first = CellIndex(row, 0);
    if (std::memcmp(&wanted_[first], &shown_[first], rowLength * sizeof(Look)) == 0) {
      continue;
    }
    for (size_t at = first; at < first + rowLength; ++at) {
      if (wanted_[at] != shown_[at] && (!lettersOnly || IsLetterLook(wanted_[at]))) {
        const Look pen = PenOf(wanted_[at]);
        byColour_[count++] =
            (uint64_t{pen != currentPen} << 48) | (uint64_t{pen} << 16) | static_cast<uint64_t>(at);
      }
    }
  }
  std::sort(byColour_.begin(), byColour_.begin() + static_cast<std::ptrdiff_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const auto index = static_cast<int>(byColour_[i] & 0xFFFF);
    if (wanted_[static_cast<size_t>(index)] == shown_[static_cast<size_t>(index)]) {
      continue;  // painted with a run of blanks before it
    }
    const int row = index / layout_.columnsShown;
    const int column = index % layout_.columnsShown;
    BringCursorTo(row, column);
    if (GlyphOf(wanted_[static_cast<size_t>(index)]) == U' ') {
      PaintBlankRun(row, column, false);
    } else {
      PaintCell(row, column);
    }
  }
}

// Whether the cursor is known to stand at terminal `row` and `column`.
bool TerminalRenderer::CursorStandsAt(int row, int column) const {
  return cursor_.known && !cursor_.pendingWrap && cursor_.row == row && cursor_.column == column;
}

// Brings the cursor to picture cell `row`, `column`. When the cursor stands behind the cell on
// its row, rewriting the unchanged cells between may be cheaper than a cursor move: the shorter
// of the two is written.
void TerminalRenderer::BringCursorTo(int row, int column) {
  const int terminalRow = layout_.rowOffset + row + 1;
  const int terminalColumn = layout_.columnOffset + column + 1;
  if (CursorStandsAt(terminalRow, terminalColumn)) {
    return;
  }
  const CursorState from = cursor_;
  Scratch move;
  PutMove(move, terminalRow, terminalColumn);
  // Every cell rewritten takes at least a byte, so a gap wider than the move cannot be cheaper.
  const bool sameRowBehind = from.known && !from.pendingWrap && from.row == terminalRow &&
                             from.column < terminalColumn && from.column > layout_.columnOffset &&
                             terminalColumn - from.column <= static_cast<int>(move.Length());
  if (sameRowBehind) {
    Scratch rewrite;
    SgrState sgr = sgr_;
    const int gapStart = from.column - layout_.columnOffset - 1;
    if (PutGapRewrite(rewrite, sgr, row, gapStart, column) && rewrite.Length() <= move.Length()) {
      cursor_ = from;
      sgr_ = sgr;
      Emit(rewrite);
      AdvanceCursor(terminalColumn - 1);
      return;
    }
  }
  Emit(move);
}

// The bytes that write again the shown looks of picture row `row` from column `gapStart` up to,
// not including, `column`, given and updating the SGR state; false when the rewrite grows too
// long to be worth it.
bool TerminalRenderer::PutGapRewrite(Scratch& s, SgrState& sgr, int row, int gapStart,
                                     int column) const {
  for (int k = gapStart; k < column; ++k) {
    // Past a dozen bytes a rewrite is given up: a cursor move is hardly ever that long.
    if (s.Length() > 12) {
      return false;
    }
    PutLook(s, sgr, shown_[CellIndex(row, k)]);
  }
  return true;
}

// Writes the wanted look of picture cell `row`, `column` at the cursor, which stands on it, and
// takes the cell as showing it.
void TerminalRenderer::PaintCell(int row, int column) {
  const size_t index = CellIndex(row, column);
  const Look look = wanted_[index];
  Scratch s;
  PutLook(s, sgr_, look);
  Emit(s);
  shown_[index] = look;
  freshFromRow_ = std::max(freshFromRow_, row + 1);
  AdvanceCursor(layout_.columnOffset + column + 1);
}

// Clears the whole window to the VGA's black, as a monitor shows around its picture, whatever
// the terminal's own background (white in xterm's, urxvt's and mlterm's default theme): an erase
// in black paper where the terminal erases in the current colour, the picture's cells then taken
// as showing black blanks. Elsewhere (GNU screen) the erase leaves the default colours, and every
// cell outside the picture is written as a black blank; the picture's own are all painted.
void TerminalRenderer::ClearTerminal() {
  if (!backgroundRestore_.empty()) {
    EmitText(BlackBackground);
    backgroundBlack_ = true;
  }
  Scratch s;
  if (erasesFill_) {
    s.Put("\x1b[0;");
    PutColor(s, colorMode_, 0, true);
    s.Put("m\x1b[H\x1b[2J");
    sgr_ = SgrState{-1, 0, 0};
  } else {
    s.Put("\x1b[m\x1b[H\x1b[2J");
    sgr_ = SgrState{-1, -1, 0};
  }
  Emit(s);
  cursor_ = CursorState{true, false, 1, 1};
  shown_.fill(erasesFill_ ? BlankLook(0) : UnknownLook);
  freshFromRow_ = 0;
  noticeShown_ = false;
  if (!erasesFill_) {
    PaintMargins();
  }
}

// Writes a black blank into every terminal cell outside the picture's (in the pixel view, the
// notice, every cell: what they show goes over it), row by row.
void TerminalRenderer::PaintMargins() {
  const bool wholeRows = layout_.view == View::Pixel || layout_.view == View::Notice;
  for (int row = 1; row <= size_.rows; ++row) {
    const bool pictureRow =
        !wholeRows && row > layout_.rowOffset && row <= layout_.rowOffset + layout_.rowsShown;
    const int pictureStart = pictureRow ? layout_.columnOffset + 1 : size_.columns + 1;
    const int pictureEnd = pictureRow ? layout_.columnOffset + layout_.columnsShown : size_.columns;
    PaintBlackColumns(row, 1, pictureStart);
    PaintBlackColumns(row, pictureEnd + 1, size_.columns + 1);
  }
}

// Writes black blanks into terminal `row` from `column` up to, not including, `end`.
void TerminalRenderer::PaintBlackColumns(int row, int column, int end) {
  if (column >= end) {
    return;
  }
  Scratch s;
  PutMove(s, row, column);
  PutSgr(s, sgr_, -1, 0, -1);
  Emit(s);
  out_.append(static_cast<size_t>(end - column), ' ');
  AdvanceCursor(end - 1);
}

// The notice at the top left, each of its lines ending in a line break, so that what comes after
// it (the report of why the demo stopped, the shell's prompt) starts on a line of its own. Lines
// that would scroll the screen are left out.
void TerminalRenderer::PaintNotice(bool onBlack) {
  const std::vector<std::string> lines = TooSmallNotice(size_);
  const size_t room = static_cast<size_t>(std::max<int>(size_.rows - 1, 0));
  Scratch s;
  PutMove(s, 1, 1);
  if (onBlack) {
    // Light grey on the black around it, as the console writes its text.
    PutSgr(s, sgr_, 7, 0, 0);
  }
  Emit(s);
  for (size_t k = 0; k < std::min(lines.size(), room); ++k) {
    out_ += lines[k];
    out_ += "\r\n";
  }
  cursor_.known = false;
  noticeShown_ = true;
}

uint8_t HalfBlockColor(const ScreenCell& cell) {
  if (cell.character == 0 || cell.character == BlankCharacter || cell.character == 255) {
    return BackgroundOf(cell.attribute);
  }
  return ForegroundOf(cell.attribute);
}

std::string SgrColorParameters(ColorMode colorMode, uint8_t vgaColor, bool background) {
  Scratch s;
  PutColor(s, colorMode, vgaColor & 15, background);
  return std::string(s.View());
}

TerminalRenderer::TerminalRenderer(ColorMode colorMode, TerminalSize size, ViewChoice viewChoice)
    : colorMode_(colorMode), size_(WithinLargestWindow(size)), viewChoice_(viewChoice) {
  shown_.fill(UnknownLook);
  out_.reserve(OutputReserveBytes);
  screenOrder_.reserve(OutputReserveBytes);
}

void TerminalRenderer::Repaint(TerminalSize size) {
  size_ = WithinLargestWindow(size);
  repaint_ = true;
  noticeShown_ = false;
  sgr_ = SgrState{};
  cursor_ = CursorState{};
  shown_.fill(UnknownLook);
}

int64_t TerminalRenderer::PixelPicturePixels() const {
  if (!InPixelView()) {
    return 0;
  }
  if (pixels_.Protocol() == ImageProtocol::Kitty) {
    return VgaPixels;
  }
  return int64_t{pixels_.Placement().width} * pixels_.Placement().height;
}

void TerminalRenderer::SetDefaultBackground(std::string_view name) {
  backgroundRestore_.clear();
  if (!name.empty()) {
    backgroundRestore_ = "\x1b]11;" + std::string(name) + "\x1b\\";
  }
}

void TerminalRenderer::SetImages(const ImageSupport& images, GlyphTable glyphs) {
  pixels_.Configure(images.protocol, glyphs);
  cell_ = images.cell;
  imageLimit_ = images.limit;
}

// Every image goes before the screen is left or laid out anew: a terminal keeps a picture's
// pixels where text no longer covers them.
void TerminalRenderer::LeavePixelView() {
  if (picturesShown_) {
    EmitText(pixels_.ClearingBytes());
    picturesShown_ = false;
  }
}

// The layout of the screen's mode: the pixel view where it was chosen by name and the terminal
// shows images big enough, or where it was left to the choice and the picture is at least as
// legible as the characters; else the character views.
void TerminalRenderer::ChooseLayout(const TextScreen& screen) {
  layoutRows_ = screen.rows;
  layout_ = LayoutFor(screen.rows, size_, viewChoice_);
  const bool pixelsAllowed = viewChoice_ == ViewChoice::Auto || viewChoice_ == ViewChoice::Pixel;
  if (screen.rows == BlockRows && pixelsAllowed && layout_.view != View::Notice &&
      pixels_.Available() &&
      pixels_.Place(CellGrid{size_.columns, size_.rows}, cell_, imageLimit_) &&
      (viewChoice_ == ViewChoice::Pixel || PixelPictureLegible(pixels_.Placement()))) {
    layout_.view = View::Pixel;
  }
  resumeRow_ = 0;
  computedValid_ = false;
}

// Both modes stand on the alternate screen, so that the whole window is the demo's to paint
// black and the normal screen stays as the shell left it until Close.
std::string_view TerminalRenderer::Refresh(const TextScreen& screen, size_t budgetBytes) {
  out_.clear();
  showsAll_ = true;
  printRow_ = screen.printRow;
  printColumn_ = screen.printColumn;
  EmitText("\x1b[?2026h");
  const size_t emptyLength = out_.size();

  if (screen.rows != layoutRows_ || !onAlternate_) {
    repaint_ = true;
  }
  if (repaint_) {
    LeavePixelView();
  }
  if (!onAlternate_) {
    EmitText("\x1b[?1049h");
    onAlternate_ = true;
  }
  if (repaint_) {
    ChooseLayout(screen);
    ClearTerminal();
    // The cursor: hidden in the 50-row mode, shown at the print position in the 25-row mode
    // (said again at every repaint, since a stop or another program may have changed it).
    EmitText(ShowsTextMode() ? "\x1b[?25h" : "\x1b[?25l");
    repaint_ = false;
  }

  if (layout_.view == View::Pixel) {
    const size_t before = out_.size();
    showsAll_ = pixels_.Paint(out_, screen, blinkVisible_, budgetBytes);
    picturesShown_ = picturesShown_ || out_.size() > before;
    cursor_.known = false;
  } else if (layout_.view == View::Notice) {
    if (!noticeShown_) {
      PaintNotice(true);
    }
  } else {
    ComputeWanted(screen);
    ComputeBlankRows();
    if (budgetBytes == std::numeric_limits<size_t>::max()) {
      PaintChanges();
    } else {
      PaintWithin(budgetBytes);
    }
    if (ShowsTextMode()) {
      PutCursorAtPrintPosition();
    }
  }

  if (out_.size() == emptyLength) {
    out_.clear();
    return std::string_view();
  }
  EmitText(trailer_);
  EmitText("\x1b[?2026l");
  return std::string_view(out_);
}

// The cursor to the print position of the 25-row mode, where it does not stand already.
void TerminalRenderer::PutCursorAtPrintPosition() {
  const int row = std::min<int>(printRow_, layout_.rowsShown);
  const int column = std::min<int>(printColumn_, ScreenColumns);
  if (!CursorStandsAt(row, column)) {
    Scratch s;
    PutMove(s, row, column);
    Emit(s);
  }
}

// Leaving the alternate screen brings back the normal one as the shell left it. Where the demo
// ends in the 25-row mode (the end screen, a report or the notice after it), that text is
// written onto the normal screen at its top left, in its own colours, the rest of the screen in
// the terminal's default colours, so that it stays for the viewer with the shell's prompt after
// it.
std::string TerminalRenderer::Close() {
  out_.clear();
  if (picturesShown_) {
    EmitText(pixels_.ClearingBytes());
    picturesShown_ = false;
  }
  if (backgroundBlack_) {
    EmitText(backgroundRestore_);
    backgroundBlack_ = false;
  }
  if (onAlternate_) {
    EmitText("\x1b[?1049l");
    onAlternate_ = false;
    repaint_ = true;
    if (ShowsTextMode() && layout_.view != View::Pixel) {
      EmitText("\x1b[m\x1b[H\x1b[2J");
      sgr_ = SgrState{-1, -1, 0};
      cursor_ = CursorState{true, false, 1, 1};
      shown_.fill(UnknownLook);
      freshFromRow_ = 0;
      if (layout_.view == View::Notice) {
        PaintNotice(false);
      } else {
        PaintChanges();
        PutCursorAtPrintPosition();
      }
    }
  }
  EmitText("\x1b[0m\x1b[?25h");
  sgr_ = SgrState{};
  std::string out = out_;
  out_.clear();
  return out;
}
