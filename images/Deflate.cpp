// The deflate encoder: the search for matches at the caller's distances, the fixed Huffman codes
// and the zlib frame around them.
#include "images/Deflate.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// A code of the fixed Huffman tables, its bits already reversed: deflate sends a Huffman code from
// its most significant bit, while everything else goes out from the least significant bit.
struct Code {
  uint16_t bits = 0;
  uint8_t length = 0;
};

constexpr uint16_t Reversed(uint16_t value, int length) {
  uint16_t reversed = 0;
  for (int bit = 0; bit < length; ++bit) {
    reversed = static_cast<uint16_t>((reversed << 1) | ((value >> bit) & 1));
  }
  return reversed;
}

// The fixed literal/length code of symbols 0 to 287 (RFC 1951, 3.2.6).
constexpr std::array<Code, 288> FixedLiteralCodes = [] {
  std::array<Code, 288> codes{};
  for (int symbol = 0; symbol < 288; ++symbol) {
    int value = 0xC0 + (symbol - 280);
    int length = 8;
    if (symbol < 144) {
      value = 0x30 + symbol;
    } else if (symbol < 256) {
      value = 0x190 + (symbol - 144);
      length = 9;
    } else if (symbol < 280) {
      value = symbol - 256;
      length = 7;
    }
    codes[static_cast<size_t>(symbol)] =
        Code{Reversed(static_cast<uint16_t>(value), length), static_cast<uint8_t>(length)};
  }
  return codes;
}();

constexpr uint16_t EndOfBlock = 256;

// The length codes 257 to 285: the shortest length of each and the extra bits that follow it.
constexpr std::array<uint16_t, 29> LengthBases = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> LengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// The distance codes 0 to 29, sent in five bits each.
constexpr std::array<uint16_t, 30> DistanceBases = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> DistanceExtraBits = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                       4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                       9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The index into LengthBases of every match length 3 to 258.
constexpr std::array<uint8_t, DeflateMaxMatch + 1> LengthCodeIndices = [] {
  std::array<uint8_t, DeflateMaxMatch + 1> indices{};
  size_t code = 0;
  for (int length = 3; length <= DeflateMaxMatch; ++length) {
    while (code + 1 < LengthBases.size() && LengthBases[code + 1] <= length) ++code;
    indices[static_cast<size_t>(length)] = static_cast<uint8_t>(code);
  }
  return indices;
}();

constexpr int16_t MinMatch = 3;

// Bits packed from the least significant end of each byte, as deflate wants them.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  void Put(uint32_t value, int length) {
    pending_ |= uint64_t{value} << count_;
    count_ += length;
    while (count_ >= 8) {
      out_.push_back(static_cast<uint8_t>(pending_));
      pending_ >>= 8;
      count_ -= 8;
    }
  }

  void Put(Code code) { Put(code.bits, code.length); }

  // Pads the last byte with zero bits.
  void Flush() {
    if (count_ > 0) out_.push_back(static_cast<uint8_t>(pending_));
    pending_ = 0;
    count_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t pending_ = 0;
  int count_ = 0;
};

// A distance that the encoder looks back by, with its code worked out once for the whole input.
struct Lookback {
  int32_t distance = 0;
  Code code;
  uint16_t extra = 0;
  uint8_t extraBits = 0;
};

std::vector<Lookback> LookbacksOf(std::span<const int32_t> distances) {
  std::vector<int32_t> sorted;
  for (const int32_t distance : distances) {
    if (distance >= 1 && distance <= DeflateMaxDistance) sorted.push_back(distance);
  }
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<Lookback> lookbacks;
  for (const int32_t distance : sorted) {
    size_t code = DistanceBases.size() - 1;
    while (DistanceBases[code] > distance) --code;
    lookbacks.push_back(Lookback{distance, Code{Reversed(static_cast<uint16_t>(code), 5), 5},
                                 static_cast<uint16_t>(distance - DistanceBases[code]),
                                 DistanceExtraBits[code]});
  }
  return lookbacks;
}

size_t MatchLength(std::span<const uint8_t> input, size_t position, size_t distance) {
  const size_t limit = std::min<size_t>(DeflateMaxMatch, input.size() - position);
  size_t length = 0;
  while (length < limit && input[position + length] == input[position + length - distance]) {
    ++length;
  }
  return length;
}

struct Match {
  size_t length = 0;
  const Lookback* lookback = nullptr;
};

// The longest repeat at `position` among the lookbacks (sorted, nearest first, so that the nearer
// one wins a tie: its code is no longer).
Match LongestMatch(std::span<const uint8_t> input, size_t position,
                   const std::vector<Lookback>& lookbacks) {
  Match best;
  for (const Lookback& lookback : lookbacks) {
    const auto distance = static_cast<size_t>(lookback.distance);
    if (distance > position) break;
    const size_t length = MatchLength(input, position, distance);
    if (length > best.length) best = Match{length, &lookback};
  }
  return best;
}

void PutMatch(BitWriter& writer, size_t length, const Lookback& lookback) {
  const size_t index = LengthCodeIndices[length];
  writer.Put(FixedLiteralCodes[257 + index]);
  writer.Put(static_cast<uint32_t>(length - LengthBases[index]), LengthExtraBits[index]);
  writer.Put(lookback.code);
  writer.Put(lookback.extra, lookback.extraBits);
}

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> Deflate(std::span<const uint8_t> input, std::span<const int32_t> distances) {
  const std::vector<Lookback> lookbacks = LookbacksOf(distances);
  std::vector<uint8_t> out;
  out.reserve(input.size() / 8 + 64);
  // CMF 0x78: deflate with a 32 KB window; FLG 0x01: no dictionary, and the check bits that make
  // the pair a multiple of 31.
  out.push_back(0x78);
  out.push_back(0x01);
  BitWriter writer(out);
  writer.Put(1, 1);  // the final block
  writer.Put(1, 2);  // of fixed Huffman codes
  size_t position = 0;
  while (position < input.size()) {
    const Match match = LongestMatch(input, position, lookbacks);
    if (match.length >= MinMatch) {
      PutMatch(writer, match.length, *match.lookback);
      position += match.length;
    } else {
      writer.Put(FixedLiteralCodes[input[position]]);
      ++position;
    }
  }
  writer.Put(FixedLiteralCodes[EndOfBlock]);
  writer.Flush();
  PutBigEndian32(out, Adler32(input));
  return out;
}

// A literal takes 9 bits at most. A match takes at most 8 bits of length code, 5 extra bits, 5 of
// distance code and 13 extra bits, 31 in all, and never more than the literals it stands for: the
// shortest, of 3 bytes, has a 7-bit code without extra bits, so 25 bits against 27. Around them
// come the block's 3 header bits and 7-bit end code, the 2 header bytes and the 4 of the checksum.
size_t DeflateBound(size_t inputBytes) { return (9 * inputBytes + 3 + 7 + 7) / 8 + 6; }

uint32_t Adler32(std::span<const uint8_t> bytes) {
  constexpr uint32_t Modulus = 65521;
  // The most bytes whose sums cannot overflow 32 bits before they are reduced.
  constexpr size_t Stretch = 5552;
  uint32_t low = 1;
  uint32_t high = 0;
  for (size_t start = 0; start < bytes.size(); start += Stretch) {
    const size_t end = std::min(bytes.size(), start + Stretch);
    for (size_t index = start; index < end; ++index) {
      low += bytes[index];
      high += low;
    }
    low %= Modulus;
    high %= Modulus;
  }
  return (high << 16) | low;
}
