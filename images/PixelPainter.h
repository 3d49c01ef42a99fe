// The pixel view: the 50-row screen drawn as the VGA's own pixels and sent to a terminal that
// shows images, as sixel images or as kitty's. Only what changed since the terminal last showed
// it is sent: for sixel, the bands of terminal rows whose pixels changed; for kitty, the changed
// stretches of cells of the one picture. Pure: screens in, bytes out.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "images/ImageSupport.h"
#include "images/PixelPlacement.h"
#include "pc/TextScreen.h"
#include "raster/VgaRaster.h"

class PixelPainter {
 public:
  // The protocol the terminal showed it knows and the 8-pixel glyphs to draw with; without
  // either there is no pixel view.
  void Configure(ImageProtocol protocol, GlyphTable glyphs);
  bool Available() const;
  ImageProtocol Protocol() const { return protocol_; }

  // Lays the picture out for a terminal of `size` cells of `cell` pixels, taken as showing none
  // of it. Returns whether it fits there.
  bool Place(CellGrid size, CellPixels cell);
  const PixelPlacement& Placement() const { return placement_; }

  // Appends the bytes that bring the terminal's picture to `screen` (blinking cells with or
  // without their ink), images drawn at the cursor, which they leave anywhere. Past
  // `budgetBytes`, what is left waits for the next call; returns whether all was sent.
  bool Paint(std::string& out, const TextScreen& screen, bool blinkVisible,
             size_t budgetBytes = std::numeric_limits<size_t>::max());

  // Whether a cell of the picture last painted blinks, so that it must be painted again when
  // the blink turns.
  bool ShowsBlinking() const { return showsBlinking_; }

  // The bytes that take every image of the pixel view off the terminal's screen.
  std::string_view ClearingBytes() const;

 private:
  void RasterizeChanges(const TextScreen& screen, bool blinkVisible);
  void MarkDifferingBands();
  bool PaintSixelBands(std::string& out, size_t budgetBytes);
  void AppendBands(std::string& out, int16_t band, int16_t end) const;
  void TakeAsShown(int16_t band, int16_t end);
  bool PaintKittyRows(std::string& out, size_t budgetBytes);
  bool KittyCellDiffers(int16_t row, size_t index) const;
  bool KittyRowDiffers(int16_t row) const;
  void SendKittyRow(std::string& out, int16_t row);
  void ScaleBand(int16_t band);
  void MoveTo(std::string& out, int16_t row) const;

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
  bool showsBlinking_ = false;
  // Sixel: the picture at the terminal's size as wanted and as the terminal shows it, which
  // picture pixel shows which VGA pixel, and the terminal rows whose pixels the two differ in.
  std::vector<uint8_t> wanted_;
  std::vector<uint8_t> shown_;
  std::vector<int16_t> columnMap_;
  std::vector<int16_t> lineMap_;
  std::vector<bool> bandDiffers_;
  // Kitty: the picture is placed, the cells it shows, and the blink of each of its rows.
  bool kittyPlaced_ = false;
  std::array<ScreenCell, MaxScreenCells> kittyCells_{};
  std::array<bool, BlockRows> kittyRowBlink_{};
};
