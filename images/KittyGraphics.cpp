// The kitty graphics sequences: the pixels as PNG or as compressed RGB, by their size,
// base64-encoded and cut into chunks; edits cut into bands of rows that each fit into one sequence.
#include "images/KittyGraphics.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "images/Deflate.h"
#include "images/PalettePng.h"
#include "pc/Vga.h"

namespace {

constexpr std::string_view Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void AppendBase64(std::string& out, std::span<const uint8_t> bytes) {
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  size_t index = 0;
  for (; index + 3 <= bytes.size(); index += 3) {
    const uint32_t group =
        (uint32_t{bytes[index]} << 16) | (uint32_t{bytes[index + 1]} << 8) | bytes[index + 2];
    for (int shift = 18; shift >= 0; shift -= 6)
      out.push_back(Base64Alphabet[(group >> shift) & 63]);
  }
  const size_t left = bytes.size() - index;
  if (left == 0) return;
  uint32_t group = uint32_t{bytes[index]} << 16;
  if (left == 2) group |= uint32_t{bytes[index + 1]} << 8;
  out.push_back(Base64Alphabet[(group >> 18) & 63]);
  out.push_back(Base64Alphabet[(group >> 12) & 63]);
  out.push_back(left == 2 ? Base64Alphabet[(group >> 6) & 63] : '=');
  out.push_back('=');
}

bool HasPixels(const IndexedImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.indices.size() >= static_cast<size_t>(image.width) * image.height;
}

// The part of the picture from column x, row firstRow, `width` pixels wide, down to row endRow,
// as three bytes per pixel, compressed. A solid run looks back one pixel, a row like the one
// above it one row.
std::vector<uint8_t> CompressedRgb(const IndexedImage& image, int16_t x, int16_t width,
                                   int16_t firstRow, int16_t endRow) {
  const auto pictureWidth = static_cast<size_t>(image.width);
  const auto partWidth = static_cast<size_t>(width);
  std::vector<uint8_t> rgb(partWidth * static_cast<size_t>(endRow - firstRow) * 3);
  uint8_t* to = rgb.data();
  for (int16_t row = firstRow; row < endRow; ++row) {
    const uint8_t* from =
        image.indices.data() + static_cast<size_t>(row) * pictureWidth + static_cast<size_t>(x);
    for (size_t column = 0; column < partWidth; ++column) {
      const Rgb& color = VgaPalette[from[column] & 15];
      *to++ = color.red;
      *to++ = color.green;
      *to++ = color.blue;
    }
  }
  const std::array<int32_t, 2> distances = {3, 3 * int32_t{width}};
  return Deflate(rgb, distances);
}

enum class PixelFormat { Rgb, Png };

// A PNG pays about 70 bytes of its own before its pixels, and 3 more a colour (signature, IHDR,
// PLTE, the frames of IDAT and IEND), which RGB through zlib does not, and wins them back by
// packing a pixel into 1 to 4 bits instead of 24. Measured over the pixel view's edits of a whole
// demo run (RendererBench), all 8 rows high, in base64 bytes with the keys that differ (f, o, s,
// v), on average:
//   width:   8   16   24   32   40   48   56   64   96
//   RGB:    68   59   91  127  163  172  206  233  361
//   PNG:   127  128  139  152  165  170  182  193  237
// so a part goes as PNG from 48 x 8 pixels on. Of the thresholds tried (256 to 512 pixels, in
// steps of 64) this one gave the fewest bytes over the run: 12.16 MB, against 17.6 MB with RGB
// alone (whose wider edits must then be cut into many bands) and 15.0 MB with PNG alone. The
// size alone decides, so that nothing is compressed both ways.
constexpr int32_t LeastPngPixels = 384;

PixelFormat FormatFor(int16_t width, int16_t height) {
  return int32_t{width} * height >= LeastPngPixels ? PixelFormat::Png : PixelFormat::Rgb;
}

// The most bytes that the pixels of a part `width` x `height` of at most `colours` colours take
// in `format`.
size_t DataBound(PixelFormat format, int16_t width, int16_t height, int16_t colours) {
  if (format == PixelFormat::Png) return PalettePngBound(width, height, colours);
  return DeflateBound(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
}

std::vector<uint8_t> DataOf(PixelFormat format, const IndexedImage& image, int16_t x, int16_t width,
                            int16_t firstRow, int16_t endRow) {
  if (format == PixelFormat::Png) {
    return PalettePng(image, x, firstRow, width, static_cast<int16_t>(endRow - firstRow));
  }
  return CompressedRgb(image, x, width, firstRow, endRow);
}

// The keys that say how the data is sent, and those of its size, which only RGB needs: a PNG
// carries its own.
std::string_view FormatKeys(PixelFormat format) {
  return format == PixelFormat::Png ? "f=100" : "f=24,o=z";
}

std::string SizeKeys(PixelFormat format, int16_t width, int16_t height) {
  if (format == PixelFormat::Png) return "";
  return ",s=" + std::to_string(width) + ",v=" + std::to_string(height);
}

// The most bytes of data whose base64 fits into one sequence.
constexpr size_t OneChunkBytes = KittyChunkBytes / 4 * 3;

// One command whose payload is `data` in base64, in chunks: each says by m=1 that more follows,
// the last by m=0. The keys go with the first chunk only, or with every chunk. Every chunk but
// the last carries a whole number of base64 groups, so none needs padding.
void AppendChunked(std::string& out, std::string_view keys, std::span<const uint8_t> data,
                   bool keysOnEveryChunk) {
  size_t start = 0;
  do {
    const std::span<const uint8_t> chunk =
        data.subspan(start, std::min(OneChunkBytes, data.size() - start));
    const bool first = start == 0;
    start += chunk.size();
    out += "\x1b_G";
    if (first || keysOnEveryChunk) {
      out += keys;
      out += ',';
    }
    out += start < data.size() ? "m=1;" : "m=0;";
    AppendBase64(out, chunk);
    out += "\x1b\\";
  } while (start < data.size());
}

// The most rows of `width` pixels of at most `colours` colours, up to `rows`, whose data in
// `format` surely fits into one sequence; at least one.
int16_t RowsPerSequence(PixelFormat format, int16_t width, int16_t rows, int16_t colours) {
  int fitting = 1;
  int tooMany = rows + 1;
  // The bound grows with the rows, so the largest count within it is found by halving.
  while (tooMany - fitting > 1) {
    const int middle = (fitting + tooMany) / 2;
    const bool fits =
        DataBound(format, width, static_cast<int16_t>(middle), colours) <= OneChunkBytes;
    (fits ? fitting : tooMany) = middle;
  }
  return static_cast<int16_t>(fitting);
}

// Kitty 0.26.5 acknowledges an edit sent in several chunks whose later chunks carry only m, but
// does not show it, and its next edit then shows the picture broken. So the rows go out in bands
// that each fit into one sequence, cut before anything is compressed by the most that their data
// can take, so that every row is compressed once; a single row too large for one (only in a
// picture far wider than the VGA's) repeats its keys in every chunk, which kitty shows right.
void AppendFrameEdit(std::string& out, uint32_t imageId, const IndexedImage& image, int16_t x,
                     int16_t width, int16_t firstRow, int16_t endRow) {
  const auto rows = static_cast<int16_t>(endRow - firstRow);
  const PixelFormat format = FormatFor(width, rows);
  // A PNG of few colours packs its pixels into fewer bits, so its bands may hold more rows: four
  // rows of cells across the picture go in two bands where they hold four colours (the credits
  // rain) and in one where they hold two, not in four, each band's keys and PNG chunks costing
  // some 180 bytes.
  const int16_t colours =
      format == PixelFormat::Png ? PaletteColours(image, x, firstRow, width, rows) : int16_t{16};
  const int16_t bandRows = RowsPerSequence(format, width, rows, colours);
  // The rows are shared out evenly among as few bands as can hold them.
  const int bands = (rows + bandRows - 1) / bandRows;
  for (int band = 0; band < bands; ++band) {
    const auto from = static_cast<int16_t>(firstRow + band * rows / bands);
    const auto to = static_cast<int16_t>(firstRow + (band + 1) * rows / bands);
    // Frame 1 is the picture itself; X=1 writes the pixels over it instead of blending them in.
    const std::string keys = "a=f,r=1," + std::string(FormatKeys(format)) +
                             ",i=" + std::to_string(imageId) + ",x=" + std::to_string(x) +
                             ",y=" + std::to_string(from) +
                             SizeKeys(format, width, static_cast<int16_t>(to - from)) + ",X=1,q=2";
    AppendChunked(out, keys, DataOf(format, image, x, width, from, to), true);
  }
}

}  // namespace

void AppendKittyImage(std::string& out, uint32_t imageId, const IndexedImage& image,
                      int16_t columns, int16_t rows) {
  if (!HasPixels(image)) return;
  const PixelFormat format = FormatFor(image.width, image.height);
  const std::string keys = "a=T," + std::string(FormatKeys(format)) +
                           SizeKeys(format, image.width, image.height) +
                           ",i=" + std::to_string(imageId) + ",c=" + std::to_string(columns) +
                           ",r=" + std::to_string(rows) + ",C=1,q=2";
  AppendChunked(out, keys, DataOf(format, image, 0, image.width, 0, image.height), false);
}

void AppendKittyRows(std::string& out, uint32_t imageId, const IndexedImage& image,
                     int16_t firstRow, int16_t rowCount) {
  AppendKittyRectangle(out, imageId, image, 0, firstRow, image.width, rowCount);
}

void AppendKittyRectangle(std::string& out, uint32_t imageId, const IndexedImage& image, int16_t x,
                          int16_t y, int16_t width, int16_t height) {
  if (!HasPixels(image)) return;
  const auto left = static_cast<int16_t>(std::max<int>(x, 0));
  const auto right = static_cast<int16_t>(std::min<int>(x + width, image.width));
  const auto first = static_cast<int16_t>(std::max<int>(y, 0));
  const auto end = static_cast<int16_t>(std::min<int>(y + height, image.height));
  if (end > first && right > left) {
    AppendFrameEdit(out, imageId, image, left, static_cast<int16_t>(right - left), first, end);
  }
}

std::string_view KittyDeleteAll() { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }
