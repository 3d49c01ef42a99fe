// The reference inflater for tests of our own deflate: zlib's. Only the test programs that link
// zlib include it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The bytes of zlib stream `stream`, which must hold exactly `size` of them and end where the
// stream does; nothing when zlib finds the stream broken, of another length or followed by more.
inline std::optional<std::vector<uint8_t>> Inflate(std::span<const uint8_t> stream, size_t size) {
  // One byte more than expected, so that a longer stream shows as the wrong length.
  std::vector<uint8_t> bytes(size + 1);
  z_stream inflater{};
  if (inflateInit(&inflater) != Z_OK) return std::nullopt;
  inflater.next_in = const_cast<Bytef*>(stream.data());
  inflater.avail_in = static_cast<uInt>(stream.size());
  inflater.next_out = bytes.data();
  inflater.avail_out = static_cast<uInt>(bytes.size());
  const int result = inflate(&inflater, Z_FINISH);
  const bool whole = result == Z_STREAM_END && inflater.avail_in == 0 && inflater.total_out == size;
  inflateEnd(&inflater);
  if (!whole) return std::nullopt;
  bytes.resize(size);
  return bytes;
}
