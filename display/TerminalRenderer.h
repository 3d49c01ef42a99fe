// Turns the emulated text screen into the bytes that make a Unix terminal show it: the 25-row
// mode at the top left of the normal screen, the 50-row mode on the alternate screen, only the
// cells that changed since the last refresh, each refresh as one piece of output. It keeps what
// the terminal shows as module-level state and does no I/O itself.
#pragma once

#include <cstdint>
#include <string>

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
// showing `screen`. Empty when nothing changed.
std::string RenderRefresh(const TextScreen& screen);

// The bytes that give the terminal back after the last refresh: the normal screen, the cursor
// shown at the print position of the 25-row mode, the attributes reset.
std::string RenderClose();

// Whether the terminal shows the alternate screen now (what a restore must leave).
bool RendererOnAlternateScreen();

// Whether the 50-row mode can be shown on a terminal of this size.
bool TerminalFitsBlockMode(TerminalSize size);
