// Writing asciicast v2 lines.
#include "capture/CaptureCast.h"

#include <cstdio>

std::string JsonString(std::string_view text) {
  std::string json;
  json.reserve(text.size() + text.size() / 4 + 2);
  json += '"';
  for (const char c : text) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would pass
    // the test for control bytes below; as unsigned they are 0x80 or more and go through
    // unescaped.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          json += escaped;
        } else {
          json += c;
        }
    }
  }
  json += '"';
  return json;
}

std::string CastHeader(TerminalSize size) {
  char header[160];
  std::snprintf(
      header, sizeof header,
      "{\"version\": 2, \"width\": %d, \"height\": %d, \"title\": \"Forty ticks of quiet rain\", "
      "\"env\": {\"TERM\": \"xterm-256color\"}}\n",
      size.columns, size.rows);
  return header;
}

// At 1.5 s the text hi gives [1.500000, "o", "hi"] and a newline.
std::string CastEvent(double atSeconds, std::string_view bytes) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "[%.6f, \"o\", ", atSeconds);
  return stamp + JsonString(bytes) + "]\n";
}
