// The reference reader of PNG files for the tests of our own PNG writer: libpng decodes the
// pixels, and the chunks are walked here and checked with zlib's CRC-32, so that a file broken
// anywhere shows. Only the test programs that link libpng and zlib include it.
#pragma once

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct PngFile {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bitDepth = 0;
  uint8_t colourType = 0;
  size_t paletteEntries = 0;
  std::vector<std::string> chunkTypes;  // in the file's order
  std::vector<uint8_t> rgb;             // three bytes a pixel, the top row first, from libpng
};

inline uint32_t PngBigEndian32(std::span<const uint8_t> bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
         (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// The file's chunks and pixels; nothing when its signature, a chunk's length or CRC is wrong, when
// anything follows IEND, or when libpng fails or warns while it reads the pixels.
inline std::optional<PngFile> ReadPng(std::span<const uint8_t> bytes) {
  constexpr uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || !std::equal(Signature, Signature + 8, bytes.begin())) return std::nullopt;
  PngFile file;
  size_t at = 8;
  while (file.chunkTypes.empty() || file.chunkTypes.back() != "IEND") {
    if (bytes.size() - at < 12) return std::nullopt;
    const uint32_t length = PngBigEndian32(bytes, at);
    if (bytes.size() - at - 12 < length) return std::nullopt;
    const uint8_t* typeAndData = bytes.data() + at + 4;
    if (crc32(0, typeAndData, 4 + length) != PngBigEndian32(bytes, at + 8 + length)) {
      return std::nullopt;
    }
    const std::string type(typeAndData, typeAndData + 4);
    file.chunkTypes.push_back(type);
    if (type == "IHDR" && length == 13) {
      file.width = PngBigEndian32(bytes, at + 8);
      file.height = PngBigEndian32(bytes, at + 12);
      file.bitDepth = bytes[at + 16];
      file.colourType = bytes[at + 17];
    }
    if (type == "PLTE") file.paletteEntries = length / 3;
    at += 12 + length;
  }
  if (at != bytes.size()) return std::nullopt;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  file.rgb.resize(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, file.rgb.data(), 0, nullptr) != 0;
  const bool warned = (image.warning_or_error & PNG_IMAGE_WARNING) != 0;
  png_image_free(&image);
  if (!read || warned || image.width != file.width || image.height != file.height) {
    return std::nullopt;
  }
  return file;
}
