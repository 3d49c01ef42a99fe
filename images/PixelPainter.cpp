// The pixel view's painting: the changed VGA rows drawn again, the terminal's picture scaled from
// them, and the parts that differ from what the terminal shows sent as images.
#include "images/PixelPainter.h"

#include <algorithm>
#include <cstring>

#include "images/IndexedImage.h"
#include "images/KittyGraphics.h"
#include "images/Sixel.h"

namespace {

constexpr int16_t BlockCellPixels = VgaHeight / BlockRows;  // 8: the 50-row mode's glyphs
// The number the demo gives its one kitty picture.
constexpr uint32_t KittyPictureId = 4207;

bool RowBlinks(const std::array<ScreenCell, MaxScreenCells>& cells, int16_t row) {
  const auto first = cells.begin() + row * ScreenColumns;
  return std::any_of(first, first + ScreenColumns,
                     [](const ScreenCell& cell) { return BlinkOf(cell.attribute) != 0; });
}

}  // namespace

void PixelPainter::Configure(ImageProtocol protocol, GlyphTable glyphs) {
  protocol_ = protocol;
  glyphs_ = glyphs;
}

bool PixelPainter::Available() const {
  return protocol_ != ImageProtocol::None && glyphs_.height == BlockCellPixels &&
         glyphs_.rows.size() >= size_t{256} * BlockCellPixels;
}

bool PixelPainter::Place(CellGrid size, CellPixels cell) {
  cell_ = cell;
  placement_ = protocol_ == ImageProtocol::Kitty ? PlaceKittyPicture(size, cell)
                                                 : PlaceSixelPicture(size, cell);
  rasterValid_ = false;
  kittyPlaced_ = false;
  raster_.assign(VgaPixels, 0);
  if (!Available() || !placement_.fits) {
    return false;
  }
  if (protocol_ == ImageProtocol::Sixel) {
    const size_t pixels =
        static_cast<size_t>(placement_.width) * static_cast<size_t>(placement_.height);
    wanted_.assign(pixels, 0);
    shown_.assign(pixels, 0);
    columnMap_ = ScaleMap(placement_.width, VgaWidth);
    lineMap_ = ScaleMap(placement_.height, VgaHeight);
    bandDiffers_.assign(static_cast<size_t>(placement_.rows), true);
  }
  return true;
}

// Draws again the VGA rows whose cells changed, and those with blinking cells when the blink
// turned, noting which they are.
void PixelPainter::RasterizeChanges(const TextScreen& screen, bool blinkVisible) {
  const bool blinkTurned = blinkVisible != rasterBlinkVisible_;
  showsBlinking_ = false;
  for (int16_t row = 0; row < BlockRows; ++row) {
    const auto first = screen.cells.begin() + row * ScreenColumns;
    const bool cellsChanged =
        !rasterValid_ ||
        !std::equal(first, first + ScreenColumns, rasterCells_.begin() + row * ScreenColumns);
    if (cellsChanged) {
      std::copy(first, first + ScreenColumns, rasterCells_.begin() + row * ScreenColumns);
    }
    const bool blinks = RowBlinks(rasterCells_, row);
    showsBlinking_ = showsBlinking_ || blinks;
    rowChanged_[static_cast<size_t>(row)] = cellsChanged || (blinkTurned && blinks);
    if (rowChanged_[static_cast<size_t>(row)]) {
      RasterizeRows(screen, glyphs_, blinkVisible, static_cast<int16_t>(row + 1),
                    static_cast<int16_t>(row + 1), raster_);
    }
  }
  rasterValid_ = true;
  rasterBlinkVisible_ = blinkVisible;
}

bool PixelPainter::Paint(std::string& out, const TextScreen& screen, bool blinkVisible,
                         size_t budgetBytes) {
  if (!Available() || !placement_.fits || screen.rows != BlockRows) {
    return true;
  }
  RasterizeChanges(screen, blinkVisible);
  return protocol_ == ImageProtocol::Kitty ? PaintKittyRows(out, budgetBytes)
                                           : PaintSixelBands(out, budgetBytes);
}

// Scales the terminal row `band` of the picture from the VGA's pixels into the wanted picture.
void PixelPainter::ScaleBand(int16_t band) {
  const auto width = static_cast<size_t>(placement_.width);
  const int firstLine = band * cell_.height;
  const int lineEnd = std::min<int>(placement_.height, (band + 1) * cell_.height);
  for (int line = firstLine; line < lineEnd; ++line) {
    const auto sourceLine = static_cast<size_t>(lineMap_[static_cast<size_t>(line)]);
    uint8_t* target = wanted_.data() + static_cast<size_t>(line) * width;
    // A line stretched from the same VGA line as the one above it is a copy of that line.
    if (line > firstLine &&
        lineMap_[static_cast<size_t>(line - 1)] == lineMap_[static_cast<size_t>(line)]) {
      std::memcpy(target, target - width, width);
      continue;
    }
    const uint8_t* source = raster_.data() + sourceLine * VgaWidth;
    if (width == VgaWidth) {
      std::memcpy(target, source, width);
      continue;
    }
    for (size_t x = 0; x < width; ++x) {
      target[x] = source[columnMap_[x]];
    }
  }
}

void PixelPainter::MoveTo(std::string& out, int16_t row) const {
  out += "\x1b[";
  out += std::to_string(placement_.rowOffset + row + 1);
  out += ';';
  out += std::to_string(placement_.columnOffset + 1);
  out += 'H';
}

// Each terminal row of the picture whose VGA rows changed is scaled again and compared with what
// the terminal shows.
void PixelPainter::MarkDifferingBands() {
  const size_t width = static_cast<size_t>(placement_.width);
  for (int16_t band = 0; band < placement_.rows; ++band) {
    const int firstLine = band * cell_.height;
    const int lastLine = std::min<int>(placement_.height, firstLine + cell_.height) - 1;
    const int16_t firstRow =
        static_cast<int16_t>(lineMap_[static_cast<size_t>(firstLine)] / BlockCellPixels);
    const int16_t lastRow =
        static_cast<int16_t>(lineMap_[static_cast<size_t>(lastLine)] / BlockCellPixels);
    if (std::any_of(rowChanged_.begin() + firstRow, rowChanged_.begin() + lastRow + 1,
                    [](bool changed) { return changed; })) {
      ScaleBand(band);
      const size_t from = static_cast<size_t>(firstLine) * width;
      const size_t count = static_cast<size_t>(lastLine - firstLine + 1) * width;
      bandDiffers_[static_cast<size_t>(band)] =
          bandDiffers_[static_cast<size_t>(band)] ||
          std::memcmp(wanted_.data() + from, shown_.data() + from, count) != 0;
    }
  }
}

// The runs of terminal rows that differ go out as one image each, from the top, while the budget
// lasts; a run too large for it goes row by row, so that the cut falls between rows.
bool PixelPainter::PaintSixelBands(std::string& out, size_t budgetBytes) {
  MarkDifferingBands();
  const size_t start = out.size();
  for (int16_t band = 0; band < placement_.rows;) {
    if (!bandDiffers_[static_cast<size_t>(band)]) {
      ++band;
      continue;
    }
    int16_t end = static_cast<int16_t>(band + 1);
    while (end < placement_.rows && bandDiffers_[static_cast<size_t>(end)]) {
      ++end;
    }
    const size_t before = out.size();
    AppendBands(out, band, end);
    if (out.size() - start <= budgetBytes || end - band == 1) {
      TakeAsShown(band, end);
    } else {
      // A run that overran the budget goes out again row by row, as far as the budget goes.
      out.resize(before);
      for (int16_t row = band; row < end; ++row) {
        if (out.size() > start && out.size() - start >= budgetBytes) {
          return false;
        }
        AppendBands(out, row, static_cast<int16_t>(row + 1));
        TakeAsShown(row, static_cast<int16_t>(row + 1));
      }
    }
    band = end;
    if (band < placement_.rows && out.size() - start >= budgetBytes) {
      return std::none_of(bandDiffers_.begin() + band, bandDiffers_.end(),
                          [](bool differs) { return differs; });
    }
  }
  return true;
}

// Appends the terminal rows [band, end) of the wanted picture as one image at their place.
void PixelPainter::AppendBands(std::string& out, int16_t band, int16_t end) const {
  const IndexedImage picture{placement_.width, placement_.height, wanted_};
  const int firstLine = band * cell_.height;
  const int endLine = std::min<int>(placement_.height, end * cell_.height);
  MoveTo(out, band);
  AppendSixel(out, picture, static_cast<int16_t>(firstLine),
              static_cast<int16_t>(endLine - firstLine));
}

// The terminal shows the wanted picture's rows [band, end) now.
void PixelPainter::TakeAsShown(int16_t band, int16_t end) {
  const auto width = static_cast<ptrdiff_t>(placement_.width);
  const ptrdiff_t firstLine = band * cell_.height;
  const ptrdiff_t endLine = std::min<ptrdiff_t>(placement_.height, end * cell_.height);
  std::copy(wanted_.begin() + firstLine * width, wanted_.begin() + endLine * width,
            shown_.begin() + firstLine * width);
  std::fill(bandDiffers_.begin() + band, bandDiffers_.begin() + end, false);
}

// The first refresh sends the whole VGA picture and places it; later ones replace, row by row
// from the top while the budget lasts, the stretches of cells that changed since the picture
// showed them (a stretch ends where a few unchanged cells follow, which cost more to send again
// than a new edit's keys).
bool PixelPainter::PaintKittyRows(std::string& out, size_t budgetBytes) {
  const IndexedImage picture{VgaWidth, VgaHeight, raster_};
  if (!kittyPlaced_) {
    MoveTo(out, 0);
    AppendKittyImage(out, KittyPictureId, picture, placement_.columns, placement_.rows);
    kittyPlaced_ = true;
    kittyCells_ = rasterCells_;
    kittyRowBlink_.fill(rasterBlinkVisible_);
    return true;
  }
  const size_t start = out.size();
  for (int16_t row = 0; row < BlockRows; ++row) {
    if (!KittyRowDiffers(row)) {
      continue;
    }
    if (out.size() > start && out.size() - start >= budgetBytes) {
      return false;
    }
    SendKittyRow(out, row);
  }
  return true;
}

// Whether the cell at `index` (from 0) of VGA row `row` shows otherwise than the picture does.
bool PixelPainter::KittyCellDiffers(int16_t row, size_t index) const {
  const ScreenCell& cell = rasterCells_[index];
  return !(cell == kittyCells_[index]) ||
         (BlinkOf(cell.attribute) != 0 &&
          kittyRowBlink_[static_cast<size_t>(row)] != rasterBlinkVisible_);
}

bool PixelPainter::KittyRowDiffers(int16_t row) const {
  const size_t first = static_cast<size_t>(row) * ScreenColumns;
  for (size_t index = first; index < first + ScreenColumns; ++index) {
    if (KittyCellDiffers(row, index)) return true;
  }
  return false;
}

void PixelPainter::SendKittyRow(std::string& out, int16_t row) {
  constexpr int16_t GapCells = 4;
  const IndexedImage picture{VgaWidth, VgaHeight, raster_};
  const size_t first = static_cast<size_t>(row) * ScreenColumns;
  for (int16_t column = 0; column < ScreenColumns;) {
    if (!KittyCellDiffers(row, first + static_cast<size_t>(column))) {
      ++column;
      continue;
    }
    int16_t end = static_cast<int16_t>(column + 1);
    for (int16_t gap = 0; end + gap < ScreenColumns && gap < GapCells;) {
      if (KittyCellDiffers(row, first + static_cast<size_t>(end + gap))) {
        end = static_cast<int16_t>(end + gap + 1);
        gap = 0;
      } else {
        ++gap;
      }
    }
    AppendKittyRectangle(out, KittyPictureId, picture, static_cast<int16_t>(column * GlyphWidth),
                         static_cast<int16_t>(row * BlockCellPixels),
                         static_cast<int16_t>((end - column) * GlyphWidth), BlockCellPixels);
    column = end;
  }
  std::copy(rasterCells_.begin() + static_cast<ptrdiff_t>(first),
            rasterCells_.begin() + static_cast<ptrdiff_t>(first + ScreenColumns),
            kittyCells_.begin() + static_cast<ptrdiff_t>(first));
  kittyRowBlink_[static_cast<size_t>(row)] = rasterBlinkVisible_;
}

std::string_view PixelPainter::ClearingBytes() const {
  if (protocol_ == ImageProtocol::Kitty) {
    return KittyDeleteAll();
  }
  return "\x1b[2J";
}
