// The escaping of outside text: a walk over its bytes, each valid UTF-8 sequence kept whole or
// escaped whole, each byte outside one escaped alone.
#include "pc/EscapedText.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

bool Continues(std::string_view text, size_t at, uint8_t low = 0x80, uint8_t high = 0xBF) {
  if (at >= text.size()) return false;
  const auto byte = static_cast<uint8_t>(text[at]);
  return byte >= low && byte <= high;
}

// The length of the valid UTF-8 sequence of two to four bytes at `at`, or 0 where there is none:
// no overlong form, no surrogate, nothing past U+10FFFF.
size_t SequenceLength(std::string_view text, size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  if (lead >= 0xC2 && lead <= 0xDF) {
    return Continues(text, at + 1) ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    const uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
    const uint8_t high = lead == 0xED ? 0x9F : 0xBF;
    return Continues(text, at + 1, low, high) && Continues(text, at + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
    const uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
    return Continues(text, at + 1, low, high) && Continues(text, at + 2) && Continues(text, at + 3)
               ? 4
               : 0;
  }
  return 0;
}

void PutOctal(std::string& out, uint8_t byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// The letters of the C0 controls that C names, from \a (7) to \r (13).
constexpr std::array<char, 7> NamedControls{'a', 'b', 't', 'n', 'v', 'f', 'r'};

void PutControl(std::string& out, uint8_t byte) {
  if (byte >= 7 && byte <= 13) {
    out += '\\';
    out += NamedControls[byte - 7];
  } else {
    PutOctal(out, byte);
  }
}

}  // namespace

std::string EscapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte == '\\') {
      out += "\\\\";
      ++at;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++at;
    } else if (byte < 0x80) {
      PutControl(out, byte);
      ++at;
    } else if (const size_t length = SequenceLength(text, at); length == 0) {
      PutOctal(out, byte);
      ++at;
    } else if (byte == 0xC2 && static_cast<uint8_t>(text[at + 1]) < 0xA0) {
      // U+0080 to U+009F: a C1 control, which a terminal reading UTF-8 obeys.
      PutOctal(out, byte);
      PutOctal(out, static_cast<uint8_t>(text[at + 1]));
      at += 2;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}
