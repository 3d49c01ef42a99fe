// The random generator behind SeedRandom and RandomUnit: xoshiro256** seeded through splitmix64
// from the bits of the seed, so that the same seed always gives the same sequence.
#pragma once

#include <cstdint>

void SeedGenerator(double seed);

// The next value, uniform in [0, 1) as a float: 24 random bits, so it can never round up to 1.
float NextUnit();
