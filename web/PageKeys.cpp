// The table of named keys, the digits of the top row, and the characters through code page 437.
#include "web/PageKeys.h"

#include <array>
#include <cstdint>
#include <optional>

#include "pc/Cp437.h"

namespace {

struct NamedKey {
  std::string_view name;
  char byte;     // the character byte, or 0 for a key without one
  uint8_t scan;  // the scan code that follows the zero byte
};

constexpr std::array<NamedKey, 26> NamedKeys{{
    {"Enter", 13, 0},   {"Backspace", 8, 0},  {"Tab", 9, 0},        {"Escape", 27, 0},
    {"ArrowUp", 0, 72}, {"ArrowDown", 0, 80}, {"ArrowLeft", 0, 75}, {"ArrowRight", 0, 77},
    {"Home", 0, 71},    {"End", 0, 79},       {"PageUp", 0, 73},    {"PageDown", 0, 81},
    {"Insert", 0, 82},  {"Delete", 0, 83},    {"F1", 0, 59},        {"F2", 0, 60},
    {"F3", 0, 61},      {"F4", 0, 62},        {"F5", 0, 63},        {"F6", 0, 64},
    {"F7", 0, 65},      {"F8", 0, 66},        {"F9", 0, 67},        {"F10", 0, 68},
    {"F11", 0, 133},    {"F12", 0, 134},
}};

// The one code point that `text` holds in UTF-8, if it holds exactly one.
std::optional<char32_t> SingleCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t length = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 0;
  if (length == 0 || text.size() != length) return std::nullopt;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  return code;
}

// The digit that a key of the top row carries ("Digit2" is 2), or none.
std::optional<char> TopRowDigit(std::string_view code) {
  constexpr std::string_view Prefix = "Digit";
  if (code.size() != Prefix.size() + 1 || code.substr(0, Prefix.size()) != Prefix) {
    return std::nullopt;
  }
  const char digit = code.back();
  return digit >= '0' && digit <= '9' ? std::optional<char>(digit) : std::nullopt;
}

std::string CharacterOrNamedKey(std::string_view key, bool control) {
  for (const NamedKey& named : NamedKeys) {
    if (named.name == key) {
      return named.byte != 0 ? std::string(1, named.byte)
                             : std::string{'\0', static_cast<char>(named.scan)};
    }
  }
  const std::optional<char32_t> code = SingleCodePoint(key);
  if (!code) return "";
  const bool letter = (*code >= U'a' && *code <= U'z') || (*code >= U'A' && *code <= U'Z');
  if (control && letter) return std::string(1, static_cast<char>(*code & 0x1F));
  if (*code >= 0x20 && *code < 0x7F) return std::string(1, static_cast<char>(*code));
  return std::string(1, static_cast<char>(Cp437ByteOf(*code).value_or('?')));
}

}  // namespace

std::string PcKeyOf(const PageKey& key) {
  const std::optional<char> digit = TopRowDigit(key.code);
  const bool givesDigit = key.key.size() == 1 && key.key[0] >= '0' && key.key[0] <= '9';
  if (digit && !givesDigit && !key.shift && !key.altGraph && !key.control) {
    return std::string(1, *digit);
  }
  return CharacterOrNamedKey(key.key, key.control);
}
