// The standard 256-colour palette of xterm and the terminals that follow it, and the one table
// that draws each VGA colour as its nearest entry there. Entries 0 to 15 are the theme's colours,
// which vary, so only 16 to 255 are used: a 6 x 6 x 6 cube and a ramp of 24 greys.
#pragma once

#include <cstdint>

#include "pc/Vga.h"

// The colour of entry 16 to 255.
Rgb Palette256Color(uint8_t index);

// The entry (16 to 255) nearest to VGA colour 0 to 15: the smallest sum of squared channel
// differences, the lower entry on a tie. Every one lies within 10/255 per channel.
uint8_t Palette256Of(uint8_t vgaColor);
