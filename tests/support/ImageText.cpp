// The image decisions as text.
#include "tests/support/ImageText.h"

// Turns an image protocol and a cell size into short text; a value outside the three named
// protocols gives "?".
const char* ProtocolName(ImageProtocol protocol) {
  switch (protocol) {
    case ImageProtocol::None: return "none";
    case ImageProtocol::Sixel: return "sixel";
    case ImageProtocol::Kitty: return "kitty";
  }
  return "?";
}

std::string CellText(CellPixels cell) {
  return std::to_string(cell.width) + "x" + std::to_string(cell.height);
}
