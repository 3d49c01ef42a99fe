// The pixel view's painting: the changed VGA rows drawn again, the terminal's picture scaled from
// them, and the stretches of cells that differ from what the terminal shows sent as images.
#include "images/PixelPainter.h"

#include <algorithm>
#include <cstring>

#include "images/IndexedImage.h"
#include "images/KittyGraphics.h"

namespace {

constexpr int16_t BlockCellPixels = VgaHeight / BlockRows;  // 8: the 50-row mode's glyphs
// The number the demo gives its one kitty picture.
constexpr uint32_t KittyPictureId = 4207;
// Never a palette index: a pixel of which it is not known what the terminal shows there.
constexpr uint8_t UnknownPixel = 0xFF;
// How many unchanged cells a stretch may take in to reach the next changed one. A sixel image
// costs about thirty bytes besides its pixels (the move, the introducer, the raster attributes,
// the end) and the registers of its colours again, some hundred in all; a kitty edit's keys and
// PNG chunks come to about as much. Unchanged cells inside a stretch cost far less: their pixels
// mostly lengthen runs that are there anyway. Measured over a whole run (RendererBench, 640 x 480):
// 3.03 MB with a gap of 2 cells, 2.98 MB with 4, 2.92 MB with 8 and 16, 2.96 MB with 40; over a
// link of 9600 bytes a second the guy's first picture went from 18.9 KB to 16.8 KB with 16, since
// a picture arriving over black is all stretches between black cells.
constexpr int16_t SixelGapCells = 16;
constexpr int16_t KittyGapCells = 16;
// How many rows of cells one kitty edit may take in within a budget (see PaintKitty).
constexpr int16_t KittyMergedRowsWithin = 4;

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

bool PixelPainter::Place(CellGrid size, CellPixels cell, PixelSize limit) {
  cell_ = cell;
  placement_ = protocol_ == ImageProtocol::Kitty ? PlaceKittyPicture(size, cell, limit)
                                                 : PlaceSixelPicture(size, cell, limit);
  rasterValid_ = false;
  kittyPlaced_ = false;
  resumeRow_ = 0;
  raster_.assign(VgaPixels, 0);
  if (!Available() || !placement_.fits) {
    return false;
  }
  if (protocol_ == ImageProtocol::Sixel) {
    PlaceSixel();
  } else {
    kittyDiffers_.assign(MaxScreenCells, false);
  }
  return true;
}

// The cells the picture covers, their margins black; which VGA pixel each of their pixels shows;
// and which VGA rows each row of cells shows. The terminal is taken as showing none of it.
void PixelPainter::PlaceSixel() {
  coverWidth_ = static_cast<int16_t>(placement_.columns * cell_.width);
  coverHeight_ = static_cast<int16_t>(placement_.rows * cell_.height);
  const size_t pixels = static_cast<size_t>(coverWidth_) * static_cast<size_t>(coverHeight_);
  wanted_.assign(pixels, 0);
  shown_.assign(pixels, UnknownPixel);
  columnMap_.assign(static_cast<size_t>(coverWidth_), -1);
  lineMap_.assign(static_cast<size_t>(coverHeight_), -1);
  const std::vector<int16_t> columns = ScaleMap(placement_.width, VgaWidth);
  const std::vector<int16_t> lines = ScaleMap(placement_.height, VgaHeight);
  std::copy(columns.begin(), columns.end(), columnMap_.begin() + placement_.left);
  std::copy(lines.begin(), lines.end(), lineMap_.begin() + placement_.top);
  firstPixelOf_.assign(static_cast<size_t>(VgaWidth) + 1, coverWidth_);
  int x = placement_.left;
  for (int column = 0; column < VgaWidth; ++column) {
    while (x < placement_.left + placement_.width && columnMap_[static_cast<size_t>(x)] < column) {
      ++x;
    }
    firstPixelOf_[static_cast<size_t>(column)] = static_cast<int16_t>(x);
  }
  firstVgaRow_.assign(static_cast<size_t>(placement_.rows), -1);
  lastVgaRow_.assign(static_cast<size_t>(placement_.rows), -1);
  for (int line = 0; line < coverHeight_; ++line) {
    const int16_t source = lineMap_[static_cast<size_t>(line)];
    if (source < 0) continue;
    const auto row = static_cast<size_t>(line / cell_.height);
    const auto vgaRow = static_cast<int16_t>(source / BlockCellPixels);
    if (firstVgaRow_[row] < 0) firstVgaRow_[row] = vgaRow;
    lastVgaRow_[row] = vgaRow;
  }
  cellDiffers_.assign(static_cast<size_t>(placement_.rows) * placement_.columns, true);
}

// Draws again the VGA rows whose cells changed, and those with blinking cells when the blink
// turned, noting which they are.
void PixelPainter::RasterizeChanges(const TextScreen& screen, bool blinkVisible) {
  const bool blinkTurned = blinkVisible != rasterBlinkVisible_;
  showsBlinking_ = false;
  for (int16_t row = 0; row < BlockRows; ++row) {
    const auto first = screen.cells.begin() + row * ScreenColumns;
    const auto drawn = rasterCells_.begin() + row * ScreenColumns;
    // Where the row changed: from its first to its last cell that differs; all of it when it was
    // not drawn before.
    int16_t from = 0;
    int16_t to = ScreenColumns;
    if (rasterValid_) {
      while (from < ScreenColumns && first[from] == drawn[from]) ++from;
      while (to > from && first[to - 1] == drawn[to - 1]) --to;
    }
    const bool cellsChanged = to > from;
    std::copy(first + from, first + to, drawn + from);
    const bool blinks = RowBlinks(rasterCells_, row);
    showsBlinking_ = showsBlinking_ || blinks;
    if (blinkTurned && blinks) {
      from = 0;
      to = ScreenColumns;
    }
    rowChanged_[static_cast<size_t>(row)] = cellsChanged || (blinkTurned && blinks);
    changedFrom_[static_cast<size_t>(row)] = from;
    changedTo_[static_cast<size_t>(row)] = to;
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
  return protocol_ == ImageProtocol::Kitty ? PaintKitty(out, budgetBytes)
                                           : PaintSixel(out, budgetBytes);
}

// The stretches of the cells that `differs` marks, in a grid of `rows` x `columns`, row by row
// from the row the last cut refresh stopped at down to the bottom: so a refresh cut by a budget
// goes on where the last one stopped, and every change is sent within a sweep. The rows above
// are the next sweep's, which the next refresh begins, so that a sweep that ends within a refresh
// shows the bottom rows without waiting for the top ones again; returns whether any of them
// differ. A stretch ends where more than `gapCells` unchanged cells follow. A stretch that the
// rows under it repeat exactly takes them in (rowsBelow), up to `mergedRows` rows in all, and
// theirs are marked as sent with it.
bool PixelPainter::FindStretches(int16_t rows, int16_t gapCells, int16_t mergedRows,
                                 const std::vector<bool>& differs, int16_t columns) {
  stretches_.clear();
  resumeRow_ = static_cast<int16_t>(resumeRow_ % rows);
  const auto above = static_cast<size_t>(resumeRow_) * static_cast<size_t>(columns);
  const bool differsAbove =
      std::find(differs.begin(), differs.begin() + static_cast<ptrdiff_t>(above), true) !=
      differs.begin() + static_cast<ptrdiff_t>(above);
  for (int16_t row = resumeRow_; row < rows; ++row) {
    const size_t first = static_cast<size_t>(row) * static_cast<size_t>(columns);
    for (int16_t column = 0; column < columns;) {
      if (!differs[first + static_cast<size_t>(column)]) {
        ++column;
        continue;
      }
      int16_t end = static_cast<int16_t>(column + 1);
      for (int16_t gap = 0; end + gap < columns && gap <= gapCells;) {
        if (differs[first + static_cast<size_t>(end + gap)]) {
          end = static_cast<int16_t>(end + gap + 1);
          gap = 0;
        } else {
          ++gap;
        }
      }
      stretches_.push_back(Stretch{row, column, end, 0});
      column = end;
    }
  }
  stretchSent_.assign(stretches_.size(), false);
  for (size_t i = 0; i < stretches_.size(); ++i) {
    if (stretchSent_[i]) continue;
    Stretch& stretch = stretches_[i];
    size_t at = i;
    for (int16_t row = stretch.row; row + 1 < rows && stretch.rowsBelow + 1 < mergedRows; ++row) {
      // The next row's stretches follow this row's in the list.
      size_t next = at + 1;
      while (next < stretches_.size() && stretches_[next].row == row) ++next;
      while (next < stretches_.size() && stretches_[next].row == row + 1 &&
             (stretches_[next].first < stretch.first || stretchSent_[next])) {
        ++next;
      }
      if (next >= stretches_.size() || stretches_[next].row != row + 1 ||
          stretches_[next].first != stretch.first || stretches_[next].end != stretch.end) {
        break;
      }
      stretchSent_[next] = true;
      ++stretch.rowsBelow;
      at = next;
    }
  }
  return differsAbove;
}

// Scales the pixels [x, end) of the row `row` of cells of the picture from the VGA's pixels into
// the wanted picture; the margins stay black.
void PixelPainter::ScaleRow(int16_t row, int x, int end) {
  const auto width = static_cast<size_t>(coverWidth_);
  const int firstLine = row * cell_.height;
  const int lineEnd = firstLine + cell_.height;
  const int left = std::max<int>(x, placement_.left);
  const int right = std::min<int>(end, placement_.left + placement_.width);
  if (right <= left) return;
  const auto span = static_cast<size_t>(right - left);
  for (int line = firstLine; line < lineEnd; ++line) {
    const int16_t sourceLine = lineMap_[static_cast<size_t>(line)];
    if (sourceLine < 0) continue;
    uint8_t* target = wanted_.data() + static_cast<size_t>(line) * width;
    // A line stretched from the same VGA line as the one above it is a copy of that line.
    if (line > firstLine && lineMap_[static_cast<size_t>(line - 1)] == sourceLine) {
      std::memcpy(target + left, target + left - width, span);
      continue;
    }
    const uint8_t* source = raster_.data() + static_cast<size_t>(sourceLine) * VgaWidth;
    if (placement_.width == VgaWidth) {
      std::memcpy(target + left, source + (left - placement_.left), span);
      continue;
    }
    for (int column = left; column < right; ++column) {
      target[column] = source[columnMap_[static_cast<size_t>(column)]];
    }
  }
}

// Which of the cells [firstCell, endCell) of row `row` show pixels other than the wanted ones.
void PixelPainter::CompareRow(int16_t row, int firstCell, int endCell) {
  const auto width = static_cast<size_t>(coverWidth_);
  const auto cellWidth = static_cast<size_t>(cell_.width);
  const size_t rowStart = static_cast<size_t>(row) * static_cast<size_t>(placement_.columns);
  const auto from = static_cast<size_t>(firstCell);
  const auto to = static_cast<size_t>(endCell);
  std::fill(cellDiffers_.begin() + static_cast<ptrdiff_t>(rowStart + from),
            cellDiffers_.begin() + static_cast<ptrdiff_t>(rowStart + to), false);
  for (int line = row * cell_.height; line < (row + 1) * cell_.height; ++line) {
    const uint8_t* wanted = wanted_.data() + static_cast<size_t>(line) * width;
    const uint8_t* shown = shown_.data() + static_cast<size_t>(line) * width;
    if (std::memcmp(wanted + from * cellWidth, shown + from * cellWidth, (to - from) * cellWidth) ==
        0) {
      continue;
    }
    for (size_t column = from; column < to; ++column) {
      if (!cellDiffers_[rowStart + column] &&
          std::memcmp(wanted + column * cellWidth, shown + column * cellWidth, cellWidth) != 0) {
        cellDiffers_[rowStart + column] = true;
      }
    }
  }
}

// Each row of cells whose VGA rows changed is scaled again where they changed and compared with
// what the terminal shows there; the rest keeps what it was found to differ in before.
void PixelPainter::MarkDifferingCells() {
  for (int16_t row = 0; row < placement_.rows; ++row) {
    const int16_t first = firstVgaRow_[static_cast<size_t>(row)];
    if (first < 0) continue;
    const int16_t last = lastVgaRow_[static_cast<size_t>(row)];
    int from = ScreenColumns;
    int to = 0;
    for (int16_t vgaRow = first; vgaRow <= last; ++vgaRow) {
      if (!rowChanged_[static_cast<size_t>(vgaRow)]) continue;
      from = std::min<int>(from, changedFrom_[static_cast<size_t>(vgaRow)]);
      to = std::max<int>(to, changedTo_[static_cast<size_t>(vgaRow)]);
    }
    if (to <= from) continue;
    const int x = firstPixelOf_[static_cast<size_t>(from * GlyphWidth)];
    const int end = firstPixelOf_[static_cast<size_t>(to * GlyphWidth)];
    ScaleRow(row, x, end);
    CompareRow(row, x / cell_.width, (end + cell_.width - 1) / cell_.width);
  }
}

// Each stretch of cells that differ goes out as one sixel image at its place, in the order of the
// sweep, while the budget lasts; the image that spends it ends after the six-row band that did.
bool PixelPainter::PaintSixel(std::string& out, size_t budgetBytes) {
  MarkDifferingCells();
  const bool differsAbove = FindStretches(placement_.rows, SixelGapCells, placement_.rows,
                                          cellDiffers_, placement_.columns);
  GatherRows(placement_.rows, SixelGapCells);
  const IndexedImage picture{coverWidth_, coverHeight_, wanted_};
  const size_t start = out.size();
  for (size_t i = 0; i < stretches_.size(); ++i) {
    if (stretchSent_[i]) continue;
    const Stretch& stretch = stretches_[i];
    const size_t spent = out.size() - start;
    if (spent >= budgetBytes) {
      resumeRow_ = stretch.row;
      return false;
    }
    const ImageRegion region{static_cast<int16_t>(stretch.first * cell_.width),
                             static_cast<int16_t>(stretch.row * cell_.height),
                             static_cast<int16_t>((stretch.end - stretch.first) * cell_.width),
                             static_cast<int16_t>((stretch.rowsBelow + 1) * cell_.height)};
    MoveTo(out, stretch.row, stretch.first);
    const int16_t lines = AppendSixel(out, picture, region, budgetBytes - spent, cell_.height);
    TakeAsShown(region, lines);
    if (lines < region.height) {
      resumeRow_ = static_cast<int16_t>(stretch.row + lines / cell_.height);
      return false;
    }
  }
  resumeRow_ = 0;
  return !differsAbove;
}

// The terminal shows the first `linesShown` lines of the region, whole rows of cells, as wanted
// now.
void PixelPainter::TakeAsShown(ImageRegion region, int16_t linesShown) {
  const auto width = static_cast<size_t>(coverWidth_);
  for (int line = region.y; line < region.y + linesShown; ++line) {
    const size_t from = static_cast<size_t>(line) * width + static_cast<size_t>(region.x);
    std::memcpy(shown_.data() + from, wanted_.data() + from, static_cast<size_t>(region.width));
  }
  const int firstRow = region.y / cell_.height;
  const int firstColumn = region.x / cell_.width;
  const int columns = region.width / cell_.width;
  for (int row = firstRow; row < firstRow + linesShown / cell_.height; ++row) {
    std::fill_n(
        cellDiffers_.begin() + static_cast<ptrdiff_t>(row * placement_.columns + firstColumn),
        columns, false);
  }
}

void PixelPainter::MoveTo(std::string& out, int16_t row, int16_t column) const {
  out += "\x1b[";
  out += std::to_string(placement_.rowOffset + row + 1);
  out += ';';
  out += std::to_string(placement_.columnOffset + column + 1);
  out += 'H';
}

// The cells whose pixels the picture does not show as they are now: other cells, or a blinking
// cell whose blink turned since it was sent.
void PixelPainter::MarkDifferingKittyCells() {
  for (size_t index = 0; index < MaxScreenCells; ++index) {
    const ScreenCell& cell = rasterCells_[index];
    kittyDiffers_[index] =
        !(cell == kittyCells_[index]) ||
        (BlinkOf(cell.attribute) != 0 && kittyBlinkVisible_[index] != rasterBlinkVisible_);
  }
}

// The first refresh sends the whole VGA picture and places it; later ones replace, in the order of
// the sweep while the budget lasts, the stretches of cells that changed since the picture showed
// them, each an edit of a rectangle of its pixels.
bool PixelPainter::PaintKitty(std::string& out, size_t budgetBytes) {
  if (!kittyPlaced_) {
    const IndexedImage picture{VgaWidth, VgaHeight, raster_};
    MoveTo(out, 0, 0);
    AppendKittyImage(out, KittyPictureId, picture, placement_.columns, placement_.rows);
    kittyPlaced_ = true;
    kittyCells_ = rasterCells_;
    kittyBlinkVisible_.fill(rasterBlinkVisible_);
    return true;
  }
  MarkDifferingKittyCells();
  const bool unlimited = budgetBytes == std::numeric_limits<size_t>::max();
  const bool differsAbove = FindStretches(BlockRows, KittyGapCells, unlimited ? BlockRows : 1,
                                          kittyDiffers_, ScreenColumns);
  if (!unlimited) {
    // Each kitty edit is a PNG of its own, whose chunks and keys cost some 180 bytes; a few rows
    // at most, so that an edit that spends the budget overruns it by a kilobyte or so.
    GatherRows(KittyMergedRowsWithin, KittyGapCells);
  }
  const size_t start = out.size();
  for (size_t i = 0; i < stretches_.size(); ++i) {
    if (stretchSent_[i]) continue;
    if (out.size() - start >= budgetBytes) {
      resumeRow_ = stretches_[i].row;
      return false;
    }
    SendKittyStretch(out, stretches_[i]);
  }
  resumeRow_ = 0;
  return !differsAbove;
}

// The stretches of rows that follow one another in the sweep go as one image or edit of the
// rectangle around them, up to `mostRows` rows, where that takes in no more than `spareCells`
// unchanged cells: each image or edit costs some hundred bytes besides its pixels (see
// SixelGapCells), more than a few unchanged cells that lengthen its runs.
void PixelPainter::GatherRows(int16_t mostRows, int32_t spareCells) {
  size_t kept = 0;
  for (size_t i = 0; i < stretches_.size(); ++i) {
    if (stretchSent_[i]) continue;  // taken in by the stretch above it already
    const Stretch& next = stretches_[i];
    if (kept > 0) {
      Stretch& band = stretches_[kept - 1];
      const int lastRow = band.row + band.rowsBelow;
      const int rows = std::max(lastRow, next.row + next.rowsBelow) - band.row + 1;
      const int first = std::min(band.first, next.first);
      const int end = std::max(band.end, next.end);
      const int32_t unchanged = rows * (end - first) -
                                (band.rowsBelow + 1) * (band.end - band.first) -
                                (next.rowsBelow + 1) * (next.end - next.first);
      if (next.row >= band.row && next.row <= lastRow + 1 && rows <= mostRows &&
          unchanged <= spareCells) {
        band.first = static_cast<int16_t>(first);
        band.end = static_cast<int16_t>(end);
        band.rowsBelow = static_cast<int16_t>(rows - 1);
        continue;
      }
    }
    stretches_[kept++] = next;
  }
  stretches_.resize(kept);
  stretchSent_.assign(kept, false);
}

void PixelPainter::SendKittyStretch(std::string& out, const Stretch& stretch) {
  const IndexedImage picture{VgaWidth, VgaHeight, raster_};
  AppendKittyRectangle(out, KittyPictureId, picture,
                       static_cast<int16_t>(stretch.first * GlyphWidth),
                       static_cast<int16_t>(stretch.row * BlockCellPixels),
                       static_cast<int16_t>((stretch.end - stretch.first) * GlyphWidth),
                       static_cast<int16_t>((stretch.rowsBelow + 1) * BlockCellPixels));
  for (int row = stretch.row; row <= stretch.row + stretch.rowsBelow; ++row) {
    const size_t first = static_cast<size_t>(row) * ScreenColumns;
    for (size_t index = first + static_cast<size_t>(stretch.first);
         index < first + static_cast<size_t>(stretch.end); ++index) {
      kittyCells_[index] = rasterCells_[index];
      kittyBlinkVisible_[index] = rasterBlinkVisible_;
    }
  }
}

std::string_view PixelPainter::ClearingBytes() const {
  if (protocol_ == ImageProtocol::Kitty) {
    return KittyDeleteAll();
  }
  return "\x1b[2J";
}
