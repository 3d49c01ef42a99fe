// Fuzzes our own deflate with any bytes (up to 80000, a piece repeated) and any distances to look
// back by (out of range ones too):
// zlib's inflate must give the same bytes back from exactly the stream made (its header, its one
// block and its Adler-32 checked by zlib), the stream must be within DeflateBound, and our
// Adler-32 must be zlib's.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "images/Deflate.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/Inflate.h"

// The most bytes a stream is made of: past the farthest distance deflate looks back by.
constexpr size_t LongestInput = 80000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte says how many distances follow, four bytes each, and how many times the rest
  // is repeated to make the input, so that matches as far back as deflate reaches are common.
  FuzzBytes bytes{data, size};
  const uint8_t first = bytes.Byte();
  const size_t count = std::min<size_t>(first % 5, (size - bytes.at) / 4);
  std::vector<int32_t> distances(count);
  for (size_t k = 0; k < count; ++k) {
    uint32_t raw = 0;
    std::memcpy(&raw, data + bytes.at, sizeof raw);
    bytes.at += sizeof raw;
    // The near distances that pictures repeat by, those around the farthest deflate reaches,
    // and anything at all.
    const uint32_t kind = raw >> 30;
    distances[k] = kind < 2    ? static_cast<int32_t>(raw % 700) - 10
                   : kind == 2 ? DeflateMaxDistance - 8 + static_cast<int32_t>(raw % 16)
                               : static_cast<int32_t>(raw << 2);
  }
  const std::span<const uint8_t> pattern(data + bytes.at, size - bytes.at);
  std::vector<uint8_t> input;
  for (int times = 1 + first / 5 % 48; times > 0 && input.size() + pattern.size() <= LongestInput;
       --times) {
    input.insert(input.end(), pattern.begin(), pattern.end());
  }

  const std::vector<uint8_t> stream = Deflate(input, distances);
  Check(stream.size() <= DeflateBound(input.size()));
  const std::optional<std::vector<uint8_t>> inflated = Inflate(stream, input.size());
  Check(inflated.has_value());
  Check(*inflated == input);
  const uLong zlibAdler =
      adler32(adler32(0L, Z_NULL, 0), input.data(), static_cast<uInt>(input.size()));
  Check(Adler32(input) == zlibAdler);
  return 0;
}
