// The kitty graphics sequences: the pixels as RGB, compressed, base64-encoded and cut into chunks.
#include "images/KittyGraphics.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "images/Deflate.h"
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

// The most compressed bytes whose base64 fits into one sequence.
constexpr size_t OneChunkBytes = KittyChunkBytes / 4 * 3;

// One command whose payload is `data` in base64, in chunks: each says by m=1 that more follows,
// the last by m=0. The keys go with the first chunk only, or with every chunk.
void AppendChunked(std::string& out, std::string_view keys, std::span<const uint8_t> data,
                   bool keysOnEveryChunk) {
  std::string payload;
  AppendBase64(payload, data);
  const std::string_view all = payload;
  size_t start = 0;
  do {
    const std::string_view chunk = all.substr(start, KittyChunkBytes);
    const bool first = start == 0;
    start += chunk.size();
    out += "\x1b_G";
    if (first || keysOnEveryChunk) {
      out += keys;
      out += ',';
    }
    out += start < all.size() ? "m=1;" : "m=0;";
    out += chunk;
    out += "\x1b\\";
  } while (start < all.size());
}

// Kitty 0.26.5 acknowledges an edit sent in several chunks whose later chunks carry only m, but
// does not show it, and its next edit then shows the picture broken. So the rows go out in bands
// that each fit into one sequence; a single row too large for one (only in a picture far wider
// than the VGA's) repeats its keys in every chunk, which kitty shows right.
void AppendFrameEdit(std::string& out, uint32_t imageId, const IndexedImage& image, int16_t x,
                     int16_t width, int16_t firstRow, int16_t endRow) {
  const std::vector<uint8_t> data = CompressedRgb(image, x, width, firstRow, endRow);
  if (data.size() > OneChunkBytes && endRow - firstRow > 1) {
    // The rows are cut into as many bands as the size says, each a little smaller than a
    // sequence holds, so that each is compressed about once more, not once for every halving.
    const size_t bands = std::min<size_t>(static_cast<size_t>(endRow - firstRow),
                                          data.size() * 5 / 4 / OneChunkBytes + 1);
    const size_t rows = static_cast<size_t>(endRow - firstRow);
    for (size_t band = 0; band < bands; ++band) {
      const auto from = static_cast<int16_t>(firstRow + band * rows / bands);
      const auto to = static_cast<int16_t>(firstRow + (band + 1) * rows / bands);
      AppendFrameEdit(out, imageId, image, x, width, from, to);
    }
    return;
  }
  // Frame 1 is the picture itself; X=1 writes the pixels over it instead of blending them in.
  const std::string keys = "a=f,r=1,f=24,o=z,i=" + std::to_string(imageId) +
                           ",x=" + std::to_string(x) + ",y=" + std::to_string(firstRow) +
                           ",s=" + std::to_string(width) +
                           ",v=" + std::to_string(endRow - firstRow) + ",X=1,q=2";
  AppendChunked(out, keys, data, true);
}

}  // namespace

void AppendKittyImage(std::string& out, uint32_t imageId, const IndexedImage& image,
                      int16_t columns, int16_t rows) {
  if (!HasPixels(image)) return;
  const std::string keys = "a=T,f=24,o=z,s=" + std::to_string(image.width) +
                           ",v=" + std::to_string(image.height) + ",i=" + std::to_string(imageId) +
                           ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) +
                           ",C=1,q=2";
  AppendChunked(out, keys, CompressedRgb(image, 0, image.width, 0, image.height), false);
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
