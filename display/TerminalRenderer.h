// Turns the emulated text screen into the bytes that make a Unix terminal show it: the 25-row
// mode at the top left of the normal screen, the 50-row mode on the alternate screen, only the
// cells that changed since the last refresh, each refresh as one piece of output. It keeps what
// the terminal shows as module-level state and does no I/O itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/TextScreen.h"

enum class ColorMode { Ansi16, TrueColor };

struct TerminalSize {
  int16_t columns = 80;
  int16_t rows = 24;

  bool operator==(const TerminalSize&) const = default;
};

// Forgets what the terminal shows (it is taken as the normal screen with unknown contents) and
// starts afresh for a terminal of this size and colour mode; the next refresh repaints in full.
void ResetRenderer(ColorMode colorMode, TerminalSize size);

// The terminal changed size or lost what it showed (a resize, a return from a stop): lay out for
// the new size and repaint in full at the next refresh.
void RepaintRenderer(TerminalSize size);

// The bytes that bring the terminal from what it shows now to `screen`, and from now on take it as
// showing `screen`. Empty when nothing changed. The view points into the renderer's own output
// buffer, which is reserved once, so a refresh allocates nothing; it stays valid until the next
// call of a renderer routine.
std::string_view RenderRefresh(const TextScreen& screen);

// The bytes that give the terminal back after the last refresh: the normal screen, the cursor
// shown at the print position of the 25-row mode, the attributes reset.
std::string RenderClose();

// Whether the terminal shows the alternate screen now (what a restore must leave).
bool RendererOnAlternateScreen();

// Whether the 50-row mode can be shown on a terminal of this size.
bool TerminalFitsBlockMode(TerminalSize size);

// The VGA colour (0 to 15) that one emulated cell shows as one half of a terminal cell in the
// half-block view: its background for a blank (0, 32, 255), otherwise its foreground (the full
// block, the half blocks, the shades and every other character, so text becomes coloured streaks).
uint8_t HalfBlockColor(const ScreenCell& cell);

// The SGR parameters that select VGA colour 0 to 15 as foreground or background, for example
// "34" (Ansi16, VGA 1) or "48;2;0;0;170" (TrueColor, VGA 1 as background).
std::string SgrColorParameters(ColorMode colorMode, uint8_t vgaColor, bool background);
