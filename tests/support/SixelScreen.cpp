// The sixel screen: a small reader of escape sequences around the oracle's decoder.
#include "tests/support/SixelScreen.h"

#include <algorithm>
#include <cstdlib>

#include "tests/support/SixelOracle.h"

namespace {

// The length of the escape sequence at the start of `bytes`, or 0 where it is cut off.
size_t SequenceLength(std::string_view bytes) {
  // A lone escape does not tell its kind yet, so it counts as cut off.
  if (bytes.size() < 2) return 0;
  const char kind = bytes[1];
  if (kind == '[') {
    // Parameters lie below 0x40, so the first byte from 0x40 to 0x7E ends the sequence: ESC [ 2 J
    // has length 4.
    for (size_t at = 2; at < bytes.size(); ++at) {
      if (bytes[at] >= 0x40 && bytes[at] <= 0x7E) return at + 1;
    }
    return 0;
  }
  if (kind == 'P' || kind == '_' || kind == ']') {
    const size_t end = bytes.find("\x1b\\", 2);
    return end == std::string_view::npos ? 0 : end + 2;
  }
  return 2;
}

}  // namespace

// The pixel count uses width_ and height_, which must stay declared before pixels_ to be set
// first.
SixelScreen::SixelScreen(TerminalSize size, CellPixels cell)
    : cell_(cell),
      width_(size.columns * cell.width),
      height_(size.rows * cell.height),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), UnsetPixel) {}

// The cursor position and any half-received sequence are kept.
void SixelScreen::Resize(TerminalSize size) {
  width_ = size.columns * cell_.width;
  height_ = size.rows * cell_.height;
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), UnsetPixel);
}

void SixelScreen::Write(std::string_view bytes) {
  pending_ += bytes;
  size_t at = 0;
  while (at < pending_.size()) {
    const size_t escape = pending_.find('\x1b', at);
    if (escape == std::string::npos) {
      // Text outside sequences is dropped and does not move the cursor.
      at = pending_.size();
      break;
    }
    const size_t length = SequenceLength(std::string_view(pending_).substr(escape));
    if (length == 0) {
      // The cut sequence stays at the front of pending_, so the next Write completes it.
      at = escape;
      break;
    }
    Control(std::string_view(pending_).substr(escape, length));
    at = escape + length;
  }
  // Erasing waits until the loop is done, because Control is given views into pending_.
  pending_.erase(0, at);
}

void SixelScreen::Control(std::string_view sequence) {
  if (sequence == "\x1b[2J") {
    std::fill(pixels_.begin(), pixels_.end(), UnsetPixel);
  } else if (sequence.size() >= 3 && sequence[1] == '[' && sequence.back() == 'H') {
    const std::string parameters(sequence.substr(2, sequence.size() - 3));
    // atoi stops at the semicolon, and a missing or zero number becomes 1: ESC [ ; 5 H means row
    // 1, column 5.
    row_ = parameters.empty() ? 1 : std::max(1, std::atoi(parameters.c_str()));
    const size_t semicolon = parameters.find(';');
    column_ = semicolon == std::string::npos
                  ? 1
                  : std::max(1, std::atoi(parameters.c_str() + semicolon + 1));
  } else if (sequence.size() > 2 && sequence[1] == 'P' &&
             sequence.find('q') != std::string_view::npos) {
    Draw(sequence);
  }
}

void SixelScreen::Draw(std::string_view image) {
  const DecodedSixel decoded = DecodeSixel(image);
  // An unreadable image leaves the pixels and the count alone, and its error remains after later
  // images succeed.
  if (!decoded.ok) {
    error_ = decoded.error;
    return;
  }
  ++images_;
  // Cells count from 1 and pixels from 0: column 3 with cells 8 wide starts at x 16.
  const int left = (column_ - 1) * cell_.width;
  const int top = (row_ - 1) * cell_.height;
  // Parts beyond the right or bottom edge are cut off; nothing scrolls.
  for (int y = 0; y < decoded.height && top + y < height_; ++y) {
    for (int x = 0; x < decoded.width && left + x < width_; ++x) {
      const int16_t color = VgaColorAt(decoded, x, y);
      if (color != UnsetPixel) {
        pixels_[static_cast<size_t>(top + y) * static_cast<size_t>(width_) +
                static_cast<size_t>(left + x)] = color;
      }
    }
  }
}

// The caller must keep x below Width() and y below Height(), both from 0, as no range is checked.
int16_t SixelScreen::ColorAt(int x, int y) const {
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}
