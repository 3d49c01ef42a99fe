/*
 * Bytes given to Feed run through libvterm, which holds the cells and the cursor position. Its
 * callbacks write cursor visibility, the alternate-screen flag and the scroll count back into the
 * VtermScreen passed as their user pointer. At copies out one cell and turns its colours into VGA
 * numbers, and RowText builds on At. Callers count rows and columns from 1, libvterm from 0, so
 * the shift is made wherever a position crosses over.
 */
#include "tools/VtermScreen.h"

#include "pc/Cp437.h"
#include "pc/Vga.h"

#include <array>

extern "C" {
#include <vterm.h>
}

namespace {

// The entries of the 256-colour palette nearest to VGA colours 0 to 15, worked out by hand from
// the cube levels 0, 95, 135, 175, 215, 255 and the grey ramp 8, 18, ... 238.
constexpr std::array<int, 16> Palette256Entries = {16,  19, 34, 37, 124, 127, 130, 248,
                                                   240, 63, 83, 87, 203, 207, 227, 231};

int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* screen = static_cast<VtermScreen*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    screen->SetCursorVisible(value->boolean != 0);
  } else if (prop == VTERM_PROP_ALTSCREEN) {
    screen->SetAlternate(value->boolean != 0);
  }
  return 1;
}

// The line's content is ignored, since only the number of lines pushed out is wanted.
int PushLine(int, const VTermScreenCell*, void* user) {
  static_cast<VtermScreen*>(user)->CountScroll();
  return 1;
}

// The entries are positional, in libvterm's order. libvterm keeps the pointer rather than a copy,
// so the table must outlive every terminal.
const VTermScreenCallbacks Callbacks = {
    nullptr, nullptr, nullptr, SetTermProp, nullptr, nullptr, PushLine, nullptr,
};

VtermColor Convert(const VTermColor& color, bool foreground) {
  VtermColor out;
  // Checked first, because libvterm marks a default colour with a flag beside its indexed or RGB
  // value, which would otherwise be converted as if chosen.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
    return out;
  }
  if (VTERM_COLOR_IS_INDEXED(&color)) {
    const int index = color.indexed.idx;
    if (index < 16) {
      out.kind = VtermColorKind::Indexed;
      out.vga = AnsiColorOf(static_cast<uint8_t>(index));
      return out;
    }
    out.kind = VtermColorKind::Palette256;
    for (int vga = 0; vga < 16; ++vga) {
      // Only exact entries match: 124 gives VGA 4, while 208 is not in the table and leaves vga at
      // -1.
      if (Palette256Entries[static_cast<size_t>(vga)] == index) {
        out.vga = vga;
      }
    }
    return out;
  }
  out.kind = VtermColorKind::Rgb;
  const uint32_t rgb = (static_cast<uint32_t>(color.rgb.red) << 16) |
                       (static_cast<uint32_t>(color.rgb.green) << 8) | color.rgb.blue;
  for (int vga = 0; vga < 16; ++vga) {
    if (PackedRgb(static_cast<uint8_t>(vga)) == rgb) {
      out.vga = vga;
    }
  }
  return out;
}

}  // namespace

VtermScreen::VtermScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Set before the reset so that the properties the reset announces reach this object. libvterm
  // keeps the this pointer, so the object must stay at its address.
  vterm_screen_set_callbacks(screen_, &Callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

// Frees the screen layer too, so screen_ needs no release of its own.
VtermScreen::~VtermScreen() { vterm_free(vt_); }

// A sequence or UTF-8 character may be split between calls, since libvterm keeps its parser state.
void VtermScreen::Feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void VtermScreen::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  vterm_screen_flush_damage(screen_);
  scrolledLines_ =
      0;  // libvterm pushes rows into its scrollback when it shrinks: not output's doing
}

VtermCell VtermScreen::At(int row, int column) const {
  VTermScreenCell cell{};
  VTermPos pos{row - 1, column - 1};
  vterm_screen_get_cell(screen_, pos, &cell);
  VtermCell out;
  out.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  out.width = cell.width;
  // Ink and paper are not swapped for reverse video; the caller must apply the flag.
  out.ink = Convert(cell.fg, true);
  out.paper = Convert(cell.bg, false);
  out.blink = cell.attrs.blink != 0;
  out.reverse = cell.attrs.reverse != 0;
  return out;
}

std::string VtermScreen::RowText(int row) const {
  std::string text;
  size_t keep = 0;
  for (int column = 1; column <= columns_; ++column) {
    const char32_t glyph = At(row, column).glyph;
    text += Utf8Of(glyph).View();
    if (glyph != U' ') {
      // Marks the end of the last non-blank glyph in bytes, so inner spaces survive and a blank
      // row becomes empty.
      keep = text.size();
    }
  }
  text.resize(keep);
  return text;
}

int VtermScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtermScreen::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}
