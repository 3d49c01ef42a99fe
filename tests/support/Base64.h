// Base64 as kitty's graphics commands carry their payloads, read back for the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The bytes of `text`, or nothing where it is no base64 (a length not a multiple of four, a
// letter outside the alphabet, padding anywhere but at the end).
inline std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
  constexpr std::string_view Alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (size_t group = 0; group < text.size(); group += 4) {
    uint32_t bits = 0;
    int padding = 0;
    for (size_t index = group; index < group + 4; ++index) {
      const bool last = group + 4 == text.size();
      if (text[index] == '=' && last && index >= group + 2) {
        ++padding;
        bits <<= 6;
        continue;
      }
      const size_t value = Alphabet.find(text[index]);
      if (value == std::string_view::npos || padding > 0) return std::nullopt;
      bits = (bits << 6) | static_cast<uint32_t>(value);
    }
    for (int byte = 0; byte < 3 - padding; ++byte) {
      bytes.push_back(static_cast<uint8_t>(bits >> (16 - 8 * byte)));
    }
  }
  return bytes;
}
