// A zlib stream (RFC 1950) of deflate data (RFC 1951), made without a library, for the pictures
// that the terminal's image protocol takes compressed. Pictures of solid blocks repeat in two
// ways only: the same pixel again, and the same row again. So the encoder looks back only by the
// few distances that its caller names (one pixel, one row), takes the longest match among them,
// and writes everything as one block of the fixed Huffman codes, which need no table of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The longest match that deflate can express.
constexpr int16_t DeflateMaxMatch = 258;
// How far back a deflate match may look.
constexpr int32_t DeflateMaxDistance = 32768;

// `input` as a whole zlib stream: the two header bytes, one final block of fixed codes and the
// Adler-32 of `input`. At every position the longest run of at least 3 bytes that repeats the
// bytes `distance` back, for each of `distances`, becomes a match (the nearer distance on a
// tie); anything else goes out as a literal. Distances outside 1 to 32768 are left out.
std::vector<uint8_t> Deflate(std::span<const uint8_t> input, std::span<const int32_t> distances);

// The most bytes that Deflate makes of `inputBytes` bytes, whatever they hold and whichever
// distances it looks back by, so that a caller can cut its data to a size before compressing it.
size_t DeflateBound(size_t inputBytes);

// The Adler-32 checksum of RFC 1950 (1 for no bytes).
uint32_t Adler32(std::span<const uint8_t> bytes);
