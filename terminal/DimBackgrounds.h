// How a terminal cell is drawn where the terminal's backgrounds are only the eight dim colours
// (the Linux console shows SGR 100-107 as 40-47): the bright colour of a cell goes in its
// foreground, which may take all sixteen. Pure: a cell's glyph and colours in, the same out.
#pragma once

#include <cstdint>

// The block elements that the renderer draws cells with.
constexpr char32_t UpperHalf = U'\u2580';
constexpr char32_t LowerHalf = U'\u2584';
constexpr char32_t FullBlock = U'\u2588';
constexpr char32_t LeftHalf = U'\u258C';
constexpr char32_t RightHalf = U'\u2590';

// A terminal cell as the renderer draws it: a glyph in ink on paper, VGA colours 0 to 15. A blank
// shows only its paper; the half blocks show both, U+2580 and U+2584 their ink above or below,
// U+258C and U+2590 left or right.
struct CellColors {
  char32_t glyph = U' ';
  uint8_t ink = 0;
  uint8_t paper = 0;

  bool operator==(const CellColors&) const = default;
};

// The cell as it is to be drawn on such a terminal, so that it looks as `cell` would with bright
// backgrounds, or as near to that as the terminal can show:
// - a cell on dim paper stays as it is;
// - a blank on bright paper becomes a full block (U+2588) in that colour, on the dim colour of the
//   same hue (bright colour minus 8) for a font whose block leaves a seam;
// - a half block whose paper half is bright and whose ink half is dim becomes its complement with
//   the colours swapped (the upper half in dim ink over bright paper is the lower half in bright
//   ink on dim paper);
// - a half block with two bright halves keeps one of them bright in the ink and shows the other
//   as its dim colour in the paper (see the source for which);
// - any other glyph on bright paper keeps its ink on the dim colour, as the terminal would show
//   it anyway. The renderer gives no such cell: a letter's paper is its attribute's background,
//   which has three bits.
CellColors OnDimBackgrounds(CellColors cell);
