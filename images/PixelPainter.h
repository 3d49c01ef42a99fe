// The pixel view: the 50-row screen drawn as the VGA's own pixels and sent to a terminal that
// shows images, as sixel images or as kitty's. Only what changed since the terminal last showed
// it is sent, as rectangles of whole cells: for sixel, stretches of terminal cells whose pixels
// changed; for kitty, stretches of the picture's cells. A refresh cut by a budget goes on where
// it stopped at the next one, so every change arrives. Pure: screens in, bytes out.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "images/ImageSupport.h"
#include "images/PixelPlacement.h"
#include "images/Sixel.h"
#include "pc/TextScreen.h"
#include "raster/VgaRaster.h"

class PixelPainter {
 public:
  // The protocol the terminal showed it knows and the 8-pixel glyphs to draw with; without
  // either there is no pixel view.
  void Configure(ImageProtocol protocol, GlyphTable glyphs);
  bool Available() const;
  ImageProtocol Protocol() const { return protocol_; }

  // Lays the picture out for a terminal of `size` cells of `cell` pixels that shows images of up
  // to `limit` pixels, taken as showing none of it. Returns whether it fits there.
  bool Place(CellGrid size, CellPixels cell, PixelSize limit);
  const PixelPlacement& Placement() const { return placement_; }

  // Appends the bytes that bring the terminal's picture to `screen` (blinking cells with or
  // without their ink), images drawn at the cursor, which they leave anywhere. Past
  // `budgetBytes`, what is left waits for the next call, which starts with it; returns whether
  // all was sent.
  bool Paint(std::string& out, const TextScreen& screen, bool blinkVisible,
             size_t budgetBytes = std::numeric_limits<size_t>::max());

  // Whether a cell of the picture last painted blinks, so that it must be painted again when
  // the blink turns.
  bool ShowsBlinking() const { return showsBlinking_; }

  // The bytes that take every image of the pixel view off the terminal's screen.
  std::string_view ClearingBytes() const;

 private:
  // Cells [first, end) of one row of cells, to be sent together.
  struct Stretch {
    int16_t row = 0;
    int16_t first = 0;
    int16_t end = 0;
    int16_t rowsBelow = 0;  // the rows under it with the same stretch, sent with it
  };

  void RasterizeChanges(const TextScreen& screen, bool blinkVisible);
  void GatherRows(int16_t mostRows, int32_t spareCells);
  bool FindStretches(int16_t rows, int16_t gapCells, int16_t mergedRows,
                     const std::vector<bool>& differs, int16_t columns);
  // Sixel.
  void PlaceSixel();
  void MarkDifferingCells();
  void ScaleRow(int16_t row, int x, int end);
  void CompareRow(int16_t row, int firstCell, int endCell);
  bool PaintSixel(std::string& out, size_t budgetBytes);
  void TakeAsShown(ImageRegion region, int16_t linesShown);
  // Kitty.
  bool PaintKitty(std::string& out, size_t budgetBytes);
  void MarkDifferingKittyCells();
  void SendKittyStretch(std::string& out, const Stretch& stretch);
  void MoveTo(std::string& out, int16_t row, int16_t column) const;

  ImageProtocol protocol_ = ImageProtocol::None;
  GlyphTable glyphs_{};
  CellPixels cell_{};
  PixelPlacement placement_{};
  // The VGA's pixels of the screen as last drawn, the cells they were drawn from, and which of
  // the 50 rows changed with the last call.
  std::vector<uint8_t> raster_;
  std::array<ScreenCell, MaxScreenCells> rasterCells_{};
  bool rasterValid_ = false;
  bool rasterBlinkVisible_ = true;
  std::array<bool, BlockRows> rowChanged_{};
  // For each row that changed, the columns of cells [from, to) that it changed in.
  std::array<int16_t, BlockRows> changedFrom_{};
  std::array<int16_t, BlockRows> changedTo_{};
  bool showsBlinking_ = false;
  // The stretches of a refresh, row by row, and the row of cells the next one starts with.
  std::vector<Stretch> stretches_;
  std::vector<bool> stretchSent_;
  int16_t resumeRow_ = 0;
  // Sixel: the cells the picture covers as wanted and as the terminal shows them (the margins
  // around the picture black), which VGA pixel each of their pixels shows (-1: a margin), the
  // VGA rows each row of cells shows, and the cells whose pixels the two differ in.
  int16_t coverWidth_ = 0;
  int16_t coverHeight_ = 0;
  std::vector<uint8_t> wanted_;
  std::vector<uint8_t> shown_;
  std::vector<int16_t> columnMap_;
  std::vector<int16_t> lineMap_;
  // The first pixel of the covered cells that shows each VGA pixel column or one right of it, and
  // one more for the right edge.
  std::vector<int16_t> firstPixelOf_;
  std::vector<int16_t> firstVgaRow_;
  std::vector<int16_t> lastVgaRow_;
  std::vector<bool> cellDiffers_;
  // Kitty: the picture is placed, the cells it shows with their blink, and the cells that
  // differ from them.
  bool kittyPlaced_ = false;
  std::array<ScreenCell, MaxScreenCells> kittyCells_{};
  std::array<bool, MaxScreenCells> kittyBlinkVisible_{};
  std::vector<bool> kittyDiffers_;
};
