// Reads one key from the front of the bytes a terminal sends: plain characters, the escape
// sequences of the cursor, editing and function keys (CSI "ESC [" and SS3 "ESC O" forms, with or
// without modifier parameters), a lone Esc told apart by the timeout, and UTF-8 characters.
//
// UTF-8: a multibyte character is consumed whole and becomes its code-page-437 byte when the PC
// character set has it (so "é" is 130), else "?"; a malformed or cut-off character is consumed up
// to where it breaks and also gives "?", so no stray byte turns into a second key.
#include "terminal/KeyParser.h"

#include <array>
#include <cstdint>
#include <optional>

#include "pc/Cp437.h"

namespace {

constexpr unsigned char EscByte = 27;
constexpr unsigned char DeleteByte = 127;
constexpr unsigned char BackspaceByte = 8;
constexpr char UnknownCharacter = '?';
// A sequence longer than this is no key any terminal sends: it is consumed as unknown rather
// than waited on, so a flood of parameter bytes cannot hold the queue forever.
constexpr size_t LongestSequence = 32;
// The same for a control string: replies to queries are far shorter.
constexpr size_t LongestControlString = 1024;

struct ScanCode {
  int number = 0;  // the number of "ESC [ number ~" or a letter final's number
  uint8_t code = 0;
};

// "ESC [ n ~" keys.
constexpr std::array<ScanCode, 18> TildeKeys{{
    {1, 71},
    {2, 82},
    {3, 83},
    {4, 79},
    {5, 73},
    {6, 81},
    {7, 71},
    {8, 79},
    {11, 59},
    {12, 60},
    {13, 61},
    {14, 62},
    {15, 63},
    {17, 64},
    {18, 65},
    {19, 66},
    {20, 67},
    {21, 68},
}};
constexpr std::array<ScanCode, 2> TildeHighKeys{{{23, 133}, {24, 134}}};

// Final letters shared by the CSI and SS3 forms.
std::optional<uint8_t> LetterKey(unsigned char final) {
  switch (final) {
    case 'A': return 72;
    case 'B': return 80;
    case 'C': return 77;
    case 'D': return 75;
    case 'H': return 71;
    case 'F': return 79;
    case 'P': return 59;
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    default: return std::nullopt;
  }
}

std::optional<uint8_t> TildeKey(int number) {
  for (const ScanCode& entry : TildeKeys) {
    if (entry.number == number) return entry.code;
  }
  for (const ScanCode& entry : TildeHighKeys) {
    if (entry.number == number) return entry.code;
  }
  return std::nullopt;
}

std::string Extended(uint8_t code) { return std::string{'\0', static_cast<char>(code)}; }

KeyScan Wait() { return KeyScan{}; }
KeyScan Key(std::string key, size_t consumed) { return KeyScan{std::move(key), consumed}; }
// Esc and the key after it, when nothing follows that makes them a sequence: Alt and a key, which
// terminals send as Esc before the key's own byte. The Esc comes first, the key after it.
KeyScan EscKey() { return Key(std::string(1, static_cast<char>(EscByte)), 1); }

// The parameters of a sequence as numbers; nullopt when they are not plain "digits;digits".
// An empty parameter counts as 1, the default that terminals leave out.
struct Parameters {
  std::array<int, 4> values{};
  size_t count = 0;
};

std::optional<Parameters> ParseParameters(std::string_view text) {
  Parameters parameters;
  int value = -1;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size() || text[i] == ';';
    if (end) {
      if (parameters.count == parameters.values.size()) return std::nullopt;
      parameters.values[parameters.count++] = value < 0 ? 1 : value;
      value = -1;
      continue;
    }
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = (value < 0 ? 0 : value) * 10 + (c - '0');
    if (value > 9999) return std::nullopt;
  }
  return parameters;
}

// Whether the parameters are those of a plain or modified key: none, "1" or "1;modifier".
bool PlainOrModified(const Parameters& parameters) {
  return parameters.count == 1 ? parameters.values[0] == 1
                               : parameters.count == 2 && parameters.values[0] == 1;
}

// The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
KeyScan ScanLinuxFunctionKey(std::string_view bytes, bool settled) {
  if (bytes.size() == 3) return settled ? Key("", 3) : Wait();
  const unsigned char letter = static_cast<unsigned char>(bytes[3]);
  if (letter >= 'A' && letter <= 'E') {
    return Key(Extended(static_cast<uint8_t>(59 + letter - 'A')), 4);
  }
  return Key("", letter >= 0x40 && letter <= 0x7E ? 4 : 3);
}

// How far the parts of a CSI sequence reach, as offsets into its bytes.
struct CsiExtent {
  size_t parametersEnd = 0;
  size_t intermediatesEnd = 0;  // where the final byte stands, or the end of what came so far
};

// Measures the parameter bytes and intermediates of the CSI sequence at the front of `bytes`.
CsiExtent ScanCsiExtent(std::string_view bytes) {
  size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  const size_t parametersEnd = i;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  return CsiExtent{parametersEnd, i};
}

// The key of a complete CSI sequence whose parameter bytes end at `parametersEnd`; the whole
// sequence is consumed, and one that is no key of ours gives none.
KeyScan CsiKey(std::string_view sequence, size_t parametersEnd) {
  const size_t consumed = sequence.size();
  const unsigned char final = static_cast<unsigned char>(sequence.back());
  if (parametersEnd != consumed - 1) return Key("", consumed);  // intermediates: no key of ours
  const std::optional<Parameters> parameters =
      ParseParameters(sequence.substr(2, parametersEnd - 2));
  if (!parameters) return Key("", consumed);
  if (final == '~') {
    if (parameters->count > 2) return Key("", consumed);
    const std::optional<uint8_t> code = TildeKey(parameters->values[0]);
    return code ? Key(Extended(*code), consumed) : Key("", consumed);
  }
  if (final == 'Z' && parameters->count == 1 && parameters->values[0] == 1) {
    return Key(Extended(15), consumed);  // Shift+Tab
  }
  const std::optional<uint8_t> code = LetterKey(final);
  if (code && PlainOrModified(*parameters)) return Key(Extended(*code), consumed);
  return Key("", consumed);
}

// ESC [ ... : parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, one final 0x40-0x7E.
KeyScan ScanCsi(std::string_view bytes, bool settled) {
  if (bytes.size() >= 3 && bytes[2] == '[') return ScanLinuxFunctionKey(bytes, settled);
  const CsiExtent extent = ScanCsiExtent(bytes);
  const size_t finalAt = extent.intermediatesEnd;
  if (finalAt == bytes.size()) {
    // Cut off before its final byte: more may come, unless the wait is over or it is too long.
    if (!settled && finalAt < LongestSequence) return Wait();
    return finalAt == 2 ? EscKey() : Key("", finalAt);
  }
  const unsigned char final = static_cast<unsigned char>(bytes[finalAt]);
  if (final < 0x40 || final > 0x7E) {
    // Broken off by a byte that cannot be part of it: drop what came so far, keep that byte.
    return Key("", finalAt);
  }
  return CsiKey(bytes.substr(0, finalAt + 1), extent.parametersEnd);
}

// ESC O final, where some terminals put a modifier digit between: ESC O 5 A.
KeyScan ScanSs3(std::string_view bytes, bool settled) {
  size_t i = 2;
  while (i < bytes.size() && i < LongestSequence && bytes[i] >= '0' && bytes[i] <= '9') ++i;
  if (i == bytes.size()) {
    if (!settled) return Wait();
    return i == 2 ? EscKey() : Key("", i);
  }
  const unsigned char final = static_cast<unsigned char>(bytes[i]);
  if (final < 0x40 || final > 0x7E) return Key("", i);
  const std::optional<uint8_t> code = LetterKey(final);
  return code ? Key(Extended(*code), i + 1) : Key("", i + 1);
}

// A control string (DCS "ESC P", OSC "ESC ]", APC "ESC _", PM "ESC ^", SOS "ESC X"), as terminals
// send in reply to queries: up to its string terminator "ESC \\" (or BEL, which ends an OSC too),
// consumed whole and giving no key. An Esc that starts anything but the terminator breaks the
// string off there, as terminals do, so a key that follows a broken string is still read. One cut
// off waits for the rest until the input settles; then what came is dropped, since it came from
// the terminal, except an opener alone, which is the viewer's Alt and a key (Alt+Shift+P, Alt+]).
bool OpensControlString(unsigned char second) {
  return second == 'P' || second == ']' || second == '_' || second == '^' || second == 'X';
}

KeyScan ScanControlString(std::string_view bytes, bool settled) {
  for (size_t i = 2; i < bytes.size(); ++i) {
    if (bytes[i] == '\a') return Key("", i + 1);
    if (bytes[i] == EscByte && i + 1 < bytes.size()) {
      if (bytes[i + 1] == '\\') return Key("", i + 2);
      return i == 2 ? EscKey() : Key("", i);
    }
  }
  if (!settled && bytes.size() < LongestControlString) return Wait();
  return bytes.size() == 2 ? EscKey() : Key("", bytes.size());
}

KeyScan ScanEscape(std::string_view bytes, bool settled) {
  if (bytes.size() == 1) return settled ? EscKey() : Wait();
  if (bytes[1] == '[') return ScanCsi(bytes, settled);
  if (bytes[1] == 'O') return ScanSs3(bytes, settled);
  if (OpensControlString(static_cast<unsigned char>(bytes[1]))) {
    return ScanControlString(bytes, settled);
  }
  // Esc followed by anything else was the Esc key, pressed just before the next key.
  return EscKey();
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

KeyScan ScanUtf8(std::string_view bytes, bool settled) {
  const unsigned char lead = static_cast<unsigned char>(bytes[0]);
  const std::string unknown(1, UnknownCharacter);
  size_t length = 0;
  char32_t codePoint = 0;
  char32_t smallest = 0;  // below this the encoding is overlong
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    smallest = 0x10000;
  } else {
    return Key(unknown, 1);  // a continuation byte or a byte that never starts a character
  }
  for (size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return settled ? Key(unknown, i) : Wait();
    const unsigned char next = static_cast<unsigned char>(bytes[i]);
    if (!IsContinuation(next)) return Key(unknown, i);
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (codePoint < smallest || codePoint > 0x10FFFF || surrogate) return Key(unknown, length);
  const std::optional<uint8_t> byte = Cp437ByteOf(codePoint);
  return Key(std::string(1, static_cast<char>(byte.value_or(UnknownCharacter))), length);
}

}  // namespace

KeyScan ScanKey(std::string_view bytes, bool settled) {
  if (bytes.empty()) return Wait();
  const unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (first == EscByte) return ScanEscape(bytes, settled);
  if (first == DeleteByte) return Key(std::string(1, static_cast<char>(BackspaceByte)), 1);
  // Ctrl+@ sends a zero byte; on the PC it is the key with scan code 3.
  if (first == 0) return Key(Extended(3), 1);
  if (first < 0x80) return Key(std::string(1, static_cast<char>(first)), 1);
  return ScanUtf8(bytes, settled);
}
