// Our deflate against zlib's inflate: every stream must inflate to exactly its input, whatever
// repeats the input holds and whichever distances the encoder looks back by (every length code
// and every distance code among them), and it must stay within the size that its matches should
// give, so that a repeat missed shows too.
#include "images/Deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pc/Vga.h"
#include "raster/VgaRaster.h"
#include "tests/support/BlockPicture.h"
#include "tests/support/Inflate.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator());
  return bytes;
}

std::vector<uint8_t> Repeated(const std::vector<uint8_t>& unit, size_t times) {
  std::vector<uint8_t> bytes;
  for (size_t time = 0; time < times; ++time) bytes.insert(bytes.end(), unit.begin(), unit.end());
  return bytes;
}

// Every match length from 3 to 258 once, all at `distance`: random bytes to look back into, then
// for each length a run that copies the bytes `distance` back, ended by one byte that differs.
std::vector<uint8_t> EveryMatchLength(int32_t distance) {
  std::vector<uint8_t> bytes = RandomBytes(static_cast<size_t>(distance), 7);
  for (size_t length = 3; length <= DeflateMaxMatch; ++length) {
    for (size_t copied = 0; copied < length; ++copied) {
      bytes.push_back(bytes[bytes.size() - static_cast<size_t>(distance)]);
    }
    bytes.push_back(static_cast<uint8_t>(bytes[bytes.size() - static_cast<size_t>(distance)] ^ 1));
  }
  return bytes;
}

std::vector<uint8_t> GuyPictureRgb() {
  const std::vector<uint8_t> pixels = BlockPicturePixels("gubbe1.raw");
  EXPECT_EQ(pixels.size(), static_cast<size_t>(VgaPixels));
  std::vector<uint8_t> rgb;
  for (const uint8_t index : pixels) {
    const Rgb& color = VgaPalette[index];
    rgb.insert(rgb.end(), {color.red, color.green, color.blue});
  }
  return rgb;
}

// The most bytes that a stream of literals only takes: 9 bits each at worst, the end code, the
// header and the checksum.
size_t LiteralBound(size_t inputBytes) { return (9 * inputBytes + 10 + 7) / 8 + 6; }

// The first and the last distance of every distance code, from 1 and 2 up to 24577 and 32768.
std::vector<int32_t> EveryDistanceCodeAtBothEnds() {
  const int32_t bases[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                           33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  std::vector<int32_t> distances;
  for (size_t code = 0; code < std::size(bases); ++code) {
    const int32_t last = code + 1 < std::size(bases) ? bases[code + 1] - 1 : DeflateMaxDistance;
    distances.push_back(bases[code]);
    if (last != bases[code]) distances.push_back(last);
  }
  return distances;
}

// A match of 5 at each of `distances` in turn, each ended by a byte that differs: random bytes to
// look back into first, as far back as the farthest, in which another distance matches seldom.
std::vector<uint8_t> MatchesAt(const std::vector<int32_t>& distances) {
  std::vector<uint8_t> bytes = RandomBytes(DeflateMaxDistance, 11);
  for (const int32_t distance : distances) {
    const auto back = static_cast<size_t>(distance);
    for (int copied = 0; copied < 5; ++copied) bytes.push_back(bytes[bytes.size() - back]);
    bytes.push_back(static_cast<uint8_t>(bytes[bytes.size() - back] ^ 1));
  }
  return bytes;
}

struct Case {
  std::string name;
  std::vector<uint8_t> input;
  std::vector<int32_t> distances;
  size_t maxStreamBytes;
};

// Every match length once: the bytes to look back into as literals, then per length at most a
// length code with 5 extra bits, a distance code with 13 and the literal that ends the run.
size_t EveryMatchLengthBound(int32_t distance) {
  return LiteralBound(static_cast<size_t>(distance)) + 256 * (8 + 5 + 5 + 13 + 9) / 8;
}

std::vector<Case> Cases() {
  const std::vector<int32_t> pixelAndRow = {3, 3 * VgaWidth};
  const std::vector<uint8_t> row = RandomBytes(3 * VgaWidth, 3);
  const std::vector<uint8_t> noise = RandomBytes(5000, 5);
  const std::vector<int32_t> everyDistanceCode = EveryDistanceCodeAtBothEnds();
  // In bits: the block header takes 3, the end code 7, a literal 8 or 9, a match of 258 at
  // distance 1 or 3 takes 13; the header and the checksum add 6 bytes.
  return {
      {"empty", {}, {3}, 8},
      {"one byte", {42}, {3}, 9},
      // One literal and one match of 258; then 2 bytes left are literals, 3 one more match.
      {"259 equal bytes", std::vector<uint8_t>(259, 9), {1}, 10},
      {"261 equal bytes", std::vector<uint8_t>(261, 9), {1}, 12},
      {"262 equal bytes", std::vector<uint8_t>(262, 9), {1}, 12},
      // 387 matches of 258 and one of 153.
      {"100000 equal bytes", std::vector<uint8_t>(100000, 200), {1}, 640},
      // Three literals, 23 matches of 258 and one of 63.
      {"a run of 2000 brown pixels", Repeated({0xAA, 0x55, 0x00}, 2000), pixelAndRow, 50},
      // 67 matches at the row's distance, 22 bits each.
      {"a row repeated 10 times", Repeated(row, 10), pixelAndRow, LiteralBound(row.size()) + 185},
      {"random bytes", RandomBytes(100000, 1), pixelAndRow, LiteralBound(100000)},
      {"every length at distance 1", EveryMatchLength(1), {1}, EveryMatchLengthBound(1)},
      {"every length at distance 1920", EveryMatchLength(1920), pixelAndRow,
       EveryMatchLengthBound(1920)},
      {"every length at distance 32768",
       EveryMatchLength(32768),
       {32768},
       EveryMatchLengthBound(32768)},
      // Each match a length code, a distance code with up to 13 extra bits, and the literal after.
      {"every distance code at both ends", MatchesAt(everyDistanceCode), everyDistanceCode,
       LiteralBound(DeflateMaxDistance) + everyDistanceCode.size() * (7 + 5 + 13 + 9) / 8},
      {"distance 0, a negative one, one twice",
       Repeated(noise, 2),
       {0, -5, 5000, 5000},
       LiteralBound(noise.size()) + 80},
      {"a distance beyond the window",
       Repeated(RandomBytes(40000, 9), 2),
       {40000},
       LiteralBound(80000)},
      {"no distances", Repeated({1, 2, 3}, 100), {}, LiteralBound(300)},
      // Fixed codes reach about an eightieth of the picture; without the row matches it is larger
      // by far.
      {"the guy picture as RGB", GuyPictureRgb(), pixelAndRow, 3 * VgaPixels / 80},
  };
}

TEST(Deflate, ZlibInflatesEveryStreamToItsInput) {
  for (const Case& c : Cases()) {
    const std::vector<uint8_t> stream = Deflate(c.input, c.distances);
    const auto inflated = Inflate(stream, c.input.size());
    ASSERT_TRUE(inflated) << c.name;
    EXPECT_TRUE(*inflated == c.input) << c.name;
    EXPECT_LE(stream.size(), c.maxStreamBytes) << c.name;
  }
}

// The bound that callers cut their data by before compressing it: no stream exceeds it, and bytes
// that only the 9-bit literals can say, with nothing to look back at, reach it.
TEST(Deflate, StaysWithinItsBound) {
  for (const Case& c : Cases()) {
    EXPECT_LE(Deflate(c.input, c.distances).size(), DeflateBound(c.input.size())) << c.name;
  }
  std::mt19937 generator(13);
  for (const size_t size : {size_t{0}, size_t{1}, size_t{7}, size_t{1000}}) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(144 + generator() % 112);
    EXPECT_EQ(Deflate(bytes, {}).size(), DeflateBound(size)) << size;
  }
}

TEST(Deflate, Adler32IsZlibs) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(Adler32(c.input), adler32(1, c.input.data(), static_cast<uInt>(c.input.size())))
        << c.name;
  }
}

}  // namespace
