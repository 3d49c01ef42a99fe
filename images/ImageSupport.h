// Whether a terminal can show images, by which protocol, and how many pixels one of its cells
// holds: decided from the environment, the window's size and the replies to the question round at
// start, by pure functions, so that every case can be tested as a table.
#pragma once

#include <cstdint>

enum class ImageProtocol { None, Sixel, Kitty };

// The size of one character cell in pixels; 0 where it is unknown.
struct CellPixels {
  int16_t width = 0;
  int16_t height = 0;

  bool operator==(const CellPixels&) const = default;
};

// A size in pixels; 0 where it is unknown.
struct PixelSize {
  int16_t width = 0;
  int16_t height = 0;

  bool operator==(const PixelSize&) const = default;
};

// The largest sixel image taken to be shown where the terminal does not say: xterm's default
// (its maxGraphicSize resource), which leaves a larger image out altogether.
constexpr PixelSize DefaultSixelLimit{1000, 1000};
// The largest picture the pixel view draws, whatever a terminal claims: four times the VGA's
// pixels each way is sharp on any screen, and it bounds the memory the picture takes.
constexpr PixelSize LargestPicture{4096, 3072};

// What the terminal answered to the image questions (see TerminalReplies.h).
struct ImageReplies {
  bool sixelListed = false;    // the DA1 reply lists attribute 4
  bool kittyAnswered = false;  // the kitty graphics query was answered OK
  CellPixels reportedCell{};   // from the reply ESC [ 6 ; height ; width t to ESC [ 16 t
  PixelSize sixelLimit{};      // the largest sixel geometry, from the reply to XTSMGRAPHICS
};

struct ImageSupport {
  ImageProtocol protocol = ImageProtocol::None;
  CellPixels cell{};                 // known and plausible, or 0 x 0
  PixelSize limit = LargestPicture;  // the largest image the terminal shows, within that
};

// The smallest and largest cell side, in pixels, that is taken for real: the smallest font anyone
// reads is 5 pixels wide, and 64 is a large font at twice the pixels of a high-density screen.
// Figures outside come from a terminal that filled the fields with something else, and a picture
// scaled by them would be unreadable or would not fit at all.
constexpr int16_t SmallestCellSide = 4;
constexpr int16_t LargestCellSide = 64;

// The cell size from TIOCGWINSZ's fields: xpixel / columns and ypixel / rows, unknown (0) when a
// field is 0.
CellPixels CellPixelsFromWindow(uint16_t columns, uint16_t rows, uint16_t xpixel, uint16_t ypixel);

// Kitty when it answered, else sixel when listed; the cell size from the window where known, else
// the reply; protocol None when the cell size is unknown or absurd. The limit is the sixel
// geometry the terminal gave, else DefaultSixelLimit, and never more than LargestPicture; kitty
// scales its picture itself, so there it is LargestPicture.
ImageSupport DecideImageSupport(const ImageReplies& replies, CellPixels fromWindow);

// The cell's size after the terminal was resized: the window's new figures where they are known
// and plausible (the font may have changed with the size), else the size found at start.
CellPixels CellAfterResize(CellPixels atStart, CellPixels fromWindow);
