// The PNG writer: the indices packed into filtered rows, compressed by our deflate, and the chunks
// around them with their CRC-32.
#include "images/PalettePng.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "images/Deflate.h"
#include "pc/Vga.h"

namespace {

constexpr std::array<uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t ColourTypePalette = 3;
constexpr uint8_t DeepestBits = 4;
// A chunk's length, type and CRC around its data.
constexpr size_t ChunkFrameBytes = 12;
constexpr size_t HeaderDataBytes = 13;

// The CRC of every byte value, for the byte-at-a-time loop.
constexpr std::array<uint32_t, 256> CrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t value = 0; value < 256; ++value) {
    uint32_t crc = value;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    table[value] = crc;
  }
  return table;
}();

// The CRC register before its final inversion, carried on over `bytes`.
uint32_t CrcOver(uint32_t crc, std::span<const uint8_t> bytes) {
  for (const uint8_t byte : bytes) crc = CrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc;
}

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk: its length, its four-letter type, its data and the CRC of type and data.
void AppendChunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  const size_t typeStart = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const std::span<const uint8_t> covered(out.data() + typeStart, out.size() - typeStart);
  PutBigEndian32(out, ~CrcOver(0xFFFFFFFFu, covered));
}

// The VGA colours that a rectangle uses, each given the next palette entry in the VGA's order. Of
// the 20,611 PNG edits of a whole demo run in kitty (RendererBench), 20,379 hold four colours or
// fewer, so a palette of those alone lets their pixels take 1 or 2 bits and spares the PLTE the
// entries of the others. Over that run's edits, each way at its best threshold between RGB and
// PNG, the data and its format keys took 8.94 MB so; 9.81 MB with the colours used at 4 bits
// each; 10.11 MB with the VGA's palette cut after the highest index used; 10.50 MB with all
// sixteen colours.
struct Palette {
  std::array<uint8_t, 16> entryOf{};  // by VGA index
  std::array<uint8_t, 16> colours{};  // by entry
  uint8_t count = 0;
  // PNG allows 1, 2 or 4 bits per index for a palette of at most 16 entries.
  uint8_t Bits() const { return count <= 2 ? 1 : count <= 4 ? 2 : DeepestBits; }
};

Palette PaletteOf(const IndexedImage& image, int16_t x, int16_t y, int16_t width, int16_t height) {
  std::array<uint8_t, 16> used{};
  for (int16_t row = y; row < y + height; ++row) {
    const uint8_t* from = image.indices.data() +
                          static_cast<size_t>(row) * static_cast<size_t>(image.width) +
                          static_cast<size_t>(x);
    for (int16_t column = 0; column < width; ++column) used[from[column] & 15] = 1;
  }
  Palette palette;
  for (uint8_t index = 0; index < used.size(); ++index) {
    if (used[index] == 0) continue;
    palette.entryOf[index] = palette.count;
    palette.colours[palette.count++] = index;
  }
  return palette;
}

size_t RowBytes(int16_t width, uint8_t bits) { return (static_cast<size_t>(width) * bits + 7) / 8; }

// One row of `width` pixels as palette entries of `Bits` bits each, packed from the most
// significant bits of each byte, the leftmost pixel first; the last byte padded with zero bits.
template <int Bits>
void PackRow(const uint8_t* from, int16_t width, const Palette& palette, uint8_t* to) {
  constexpr int PerByte = 8 / Bits;
  int16_t column = 0;
  for (; column + PerByte <= width; column += PerByte) {
    unsigned packed = 0;
    for (int pixel = 0; pixel < PerByte; ++pixel) {
      packed = (packed << Bits) | palette.entryOf[from[column + pixel] & 15];
    }
    *to++ = static_cast<uint8_t>(packed);
  }
  if (column == width) return;
  unsigned packed = 0;
  int filled = 0;
  for (; column < width; ++column, filled += Bits) {
    packed = (packed << Bits) | palette.entryOf[from[column] & 15];
  }
  *to = static_cast<uint8_t>(packed << (8 - filled));
}

// Each row of the rectangle as its filter byte (0, none) and its packed palette entries.
std::vector<uint8_t> FilteredRows(const IndexedImage& image, int16_t x, int16_t y, int16_t width,
                                  int16_t height, const Palette& palette) {
  const uint8_t bits = palette.Bits();
  const size_t stride = 1 + RowBytes(width, bits);
  std::vector<uint8_t> rows(stride * static_cast<size_t>(height), 0);
  for (int16_t row = 0; row < height; ++row) {
    const uint8_t* from = image.indices.data() +
                          static_cast<size_t>(y + row) * static_cast<size_t>(image.width) +
                          static_cast<size_t>(x);
    uint8_t* to = rows.data() + static_cast<size_t>(row) * stride + 1;
    if (bits == 1) PackRow<1>(from, width, palette, to);
    if (bits == 2) PackRow<2>(from, width, palette, to);
    if (bits == 4) PackRow<4>(from, width, palette, to);
  }
  return rows;
}

}  // namespace

std::vector<uint8_t> PalettePng(const IndexedImage& image, int16_t x, int16_t y, int16_t width,
                                int16_t height) {
  const Palette palette = PaletteOf(image, x, y, width, height);
  const uint8_t bits = palette.Bits();
  const std::vector<uint8_t> rows = FilteredRows(image, x, y, width, height, palette);
  const std::array<int32_t, 2> distances = {1, static_cast<int32_t>(1 + RowBytes(width, bits))};
  const std::vector<uint8_t> stream = Deflate(rows, distances);

  std::vector<uint8_t> out;
  out.reserve(Signature.size() + 4 * ChunkFrameBytes + HeaderDataBytes + 3 * palette.count +
              stream.size());
  out.insert(out.end(), Signature.begin(), Signature.end());
  std::vector<uint8_t> header;
  PutBigEndian32(header, static_cast<uint32_t>(width));
  PutBigEndian32(header, static_cast<uint32_t>(height));
  // The bits per index, the colour type, then deflate, filter method 0 and no interlace.
  header.insert(header.end(), {bits, ColourTypePalette, 0, 0, 0});
  AppendChunk(out, "IHDR", header);
  std::vector<uint8_t> colours;
  for (size_t entry = 0; entry < palette.count; ++entry) {
    const Rgb& colour = VgaPalette[palette.colours[entry]];
    colours.insert(colours.end(), {colour.red, colour.green, colour.blue});
  }
  AppendChunk(out, "PLTE", colours);
  AppendChunk(out, "IDAT", stream);
  AppendChunk(out, "IEND", {});
  return out;
}

int16_t PaletteColours(const IndexedImage& image, int16_t x, int16_t y, int16_t width,
                       int16_t height) {
  return PaletteOf(image, x, y, width, height).count;
}

size_t PalettePngBound(int16_t width, int16_t height, int16_t colours) {
  Palette palette;
  palette.count = static_cast<uint8_t>(std::clamp<int16_t>(colours, 1, 16));
  return Signature.size() + 4 * ChunkFrameBytes + HeaderDataBytes + 3 * size_t{palette.count} +
         DeflateBound((1 + RowBytes(width, palette.Bits())) * static_cast<size_t>(height));
}

uint32_t Crc32(std::span<const uint8_t> bytes) { return ~CrcOver(0xFFFFFFFFu, bytes); }
