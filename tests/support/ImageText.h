// What the image decisions found, as text, so that a failing test says it in words.
#pragma once

#include <string>

#include "images/ImageSupport.h"

// "none", "sixel" or "kitty".
const char* ProtocolName(ImageProtocol protocol);

// "9x18": width by height in pixels.
std::string CellText(CellPixels cell);
