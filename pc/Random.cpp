// xoshiro256** with a splitmix64 seeding: fast, well spread, and the same sequence for the same
// seed.
#include "pc/Random.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

std::array<uint64_t, 4> state{0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull,
                              0x2545F4914F6CDD1Dull};

uint64_t SplitMix(uint64_t value) {
  uint64_t z = value + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t NextBits() {
  const uint64_t result = std::rotl(state[1] * 5, 7) * 9;
  const uint64_t shifted = state[1] << 17;
  state[2] ^= state[0];
  state[3] ^= state[1];
  state[1] ^= state[2];
  state[0] ^= state[3];
  state[2] ^= shifted;
  state[3] = std::rotl(state[3], 45);
  return result;
}

}  // namespace

void SeedGenerator(double seed) {
  // The seed's bits, copied rather than bit_cast, which the page's older standard library lacks.
  uint64_t mixed = 0;
  static_assert(sizeof mixed == sizeof seed);
  std::memcpy(&mixed, &seed, sizeof mixed);
  for (uint64_t& word : state) {
    mixed = SplitMix(mixed);
    word = mixed;
  }
}

float NextUnit() {
  // 24 bits fill a float's mantissa exactly, so the value is k / 2^24 and never rounds up to 1.
  const auto bits = static_cast<uint32_t>(NextBits() >> 40);
  return static_cast<float>(bits) * (1.0f / 16777216.0f);
}
