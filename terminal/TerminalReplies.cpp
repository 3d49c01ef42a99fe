// Reading the replies to the colour query.
#include "terminal/TerminalReplies.h"

#include <array>

namespace {

constexpr std::string_view StringTerminator = "\x1b\\";

// The forms in which terminals report 24-bit colour 1, 2, 3: xterm with the colon form and an
// empty colour-space field, kitty without it, and the older semicolon form.
constexpr std::array<std::string_view, 3> TrueColorForms = {"38:2::1:2:3", "38:2:1:2:3",
                                                            "38;2;1;2;3"};

bool ShowsTrueColor(std::string_view body) {
  if (!body.starts_with("1$r")) {
    return false;
  }
  for (const std::string_view form : TrueColorForms) {
    if (body.find(form) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The length of a DA1 reply "ESC [ ? digits and semicolons c" at the front of `bytes`, or 0.
size_t DeviceAttributesLength(std::string_view bytes) {
  if (!bytes.starts_with("\x1b[?")) {
    return 0;
  }
  for (size_t i = 3; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == 'c') {
      return i + 1;
    }
    if ((c < '0' || c > '9') && c != ';') {
      return 0;
    }
  }
  return 0;
}

}  // namespace

ReplyScan ScanReplies(std::string_view bytes) {
  ReplyScan scan;
  size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    if (rest.starts_with("\x1bP")) {
      const size_t end = rest.find(StringTerminator);
      if (end == std::string_view::npos) {
        scan.keyBytes += rest;  // cut off: the rest may still come
        break;
      }
      scan.trueColorShown = scan.trueColorShown || ShowsTrueColor(rest.substr(2, end - 2));
      i += end + StringTerminator.size();
      continue;
    }
    if (const size_t length = DeviceAttributesLength(rest); length > 0) {
      scan.sentinelSeen = true;
      i += length;
      continue;
    }
    scan.keyBytes += bytes[i];
    ++i;
  }
  return scan;
}
