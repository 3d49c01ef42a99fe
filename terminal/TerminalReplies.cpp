// The round of questions at start and the reading of its replies.
#include "terminal/TerminalReplies.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr std::string_view StringTerminator = "\x1b\\";

// kitty's graphics protocol asked whether it would take a one-pixel image (a=q: only asked, never
// shown), under an id of its own so that its answer is known.
constexpr std::string_view KittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view KittyAnswerOk = "Gi=31;OK";
constexpr std::string_view CellSizeQuery = "\x1b[16t";
constexpr std::string_view CellSizeReplyStart = "\x1b[6;";
// XTSMGRAPHICS: the largest geometry of a sixel image (item 2, read the maximum), answered
// ESC [ ? 2 ; 0 ; width ; height S, or with a status other than 0 where it cannot say.
constexpr std::string_view SixelLimitQuery = "\x1b[?2;4;0S";
constexpr std::string_view GraphicsReplyStart = "\x1b[?";
constexpr int SixelGeometryItem = 2;
constexpr std::string_view ColorQueries = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
constexpr std::string_view DeviceAttributesQuery = "\x1b[c";
// OSC 11 asked for the default background, answered OSC 11 ; colour, ended by ST or BEL.
constexpr std::string_view BackgroundQuery = "\x1b]11;?\x1b\\";
constexpr std::string_view BackgroundReplyStart = "\x1b]11;";
constexpr size_t LongestColourName = 40;

// The device attribute that stands for sixel graphics in a DA1 reply.
constexpr int SixelAttribute = 4;
// DA1 replies of the VT220 and later (62, 63, 64, 65) list attributes after the device's class;
// in the older forms the numbers after the class are option bits (VT100 "1;4": the ReGIS graphics
// option) or the class itself is 4 (the VT132), so a 4 there means no sixel.
constexpr int FirstClassWithAttributes = 62;

// The forms in which terminals report 24-bit colour 1, 2, 3: xterm with the colon form and an
// empty colour-space field, kitty without it, and the older semicolon form.
constexpr std::array<std::string_view, 3> TrueColorForms = {"38:2::1:2:3", "38:2:1:2:3",
                                                            "38;2;1;2;3"};

// A terminal of 256 colours reports the entry it made of 1, 2, 3 (mlterm: "0;38;5;16"), in the
// semicolon or the colon form.
constexpr std::array<std::string_view, 2> IndexedColorForms = {"38;5;", "38:5:"};

// Whether the body of a valid DECRQSS reply ("1$r" and the SGR parameters) holds one of `forms`.
template <size_t Count>
bool ReportsColorForm(std::string_view body, const std::array<std::string_view, Count>& forms) {
  if (!body.starts_with("1$r")) {
    return false;
  }
  for (const std::string_view form : forms) {
    if (body.find(form) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at `at` in `text`, held at INT16_MAX, and `at` moved past it; -1 and `at`
// unmoved where no digit stands there.
int ReadNumber(std::string_view text, size_t& at) {
  if (at >= text.size() || !IsDigit(text[at])) {
    return -1;
  }
  int value = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    value = std::min(value * 10 + (text[at] - '0'), static_cast<int>(INT16_MAX));
  }
  return value;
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
    if (!IsDigit(c) && c != ';') {
      return 0;
    }
  }
  return 0;
}

// Whether the parameters of a DA1 reply ("64;1;2;6;9;15;16;17;18;21;22;28") list sixel graphics.
bool ListsSixel(std::string_view parameters) {
  size_t at = 0;
  if (ReadNumber(parameters, at) < FirstClassWithAttributes) {
    return false;
  }
  while (at < parameters.size()) {
    ++at;  // the semicolon
    if (ReadNumber(parameters, at) == SixelAttribute) {
      return true;
    }
  }
  return false;
}

// The length of a cell size reply "ESC [ 6 ; height ; width t" at the front of `bytes`, or 0;
// `cell` takes its figures.
size_t CellSizeLength(std::string_view bytes, CellPixels& cell) {
  if (!bytes.starts_with(CellSizeReplyStart)) {
    return 0;
  }
  size_t at = CellSizeReplyStart.size();
  const int height = ReadNumber(bytes, at);
  if (height < 0 || at >= bytes.size() || bytes[at] != ';') {
    return 0;
  }
  ++at;
  const int width = ReadNumber(bytes, at);
  if (width < 0 || at >= bytes.size() || bytes[at] != 't') {
    return 0;
  }
  cell = CellPixels{static_cast<int16_t>(width), static_cast<int16_t>(height)};
  return at + 1;
}

// The length of an XTSMGRAPHICS reply "ESC [ ? item ; status ; values S" at the front of `bytes`,
// or 0; `limit` takes the sixel geometry where the reply gives one.
size_t GraphicsReplyLength(std::string_view bytes, PixelSize& limit) {
  if (!bytes.starts_with(GraphicsReplyStart)) {
    return 0;
  }
  std::array<int, 4> values{-1, -1, -1, -1};
  size_t count = 0;
  size_t at = GraphicsReplyStart.size();
  for (;;) {
    const int value = ReadNumber(bytes, at);
    if (value < 0 || at >= bytes.size()) {
      return 0;
    }
    if (count < values.size()) values[count] = value;
    ++count;
    if (bytes[at] == 'S') break;
    if (bytes[at] != ';') return 0;
    ++at;
  }
  if (count == 4 && values[0] == SixelGeometryItem && values[1] == 0 && values[2] > 0 &&
      values[3] > 0) {
    limit = PixelSize{static_cast<int16_t>(values[2]), static_cast<int16_t>(values[3])};
  }
  return at + 1;
}

// Takes the control string (DCS or APC) at the front of `rest` into `scan`; its length, or 0 when
// it is cut off.
size_t TakeControlString(std::string_view rest, ReplyScan& scan) {
  const size_t end = rest.find(StringTerminator);
  if (end == std::string_view::npos) {
    return 0;
  }
  const std::string_view body = rest.substr(2, end - 2);
  if (rest[1] == 'P') {
    scan.trueColorShown = scan.trueColorShown || ReportsColorForm(body, TrueColorForms);
    scan.indexedColorShown = scan.indexedColorShown || ReportsColorForm(body, IndexedColorForms);
  } else {
    // Any other answer to this id (ENOENT, EINVAL and the like) is a no.
    scan.images.kittyAnswered = scan.images.kittyAnswered || body == KittyAnswerOk;
  }
  return end + StringTerminator.size();
}

// Whether `name` can be a colour as terminals name them ("rgb:ffff/ffff/ffff", "#1d1f21"), so
// that it may be sent back as it came.
bool IsColourName(std::string_view name) {
  if (name.empty() || name.size() > LongestColourName) {
    return false;
  }
  return std::all_of(name.begin(), name.end(), [](char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' || c == '/' ||
           c == '#' || c == '.';
  });
}

// Takes an operating system command (OSC) at the front of `rest` into `scan`: the default
// background's answer; any other is passed over. Its length, or 0 when it is cut off.
size_t TakeOperatingSystemCommand(std::string_view rest, ReplyScan& scan) {
  const size_t bell = rest.find('\a');
  const size_t terminator = rest.find(StringTerminator);
  const size_t end = std::min(bell, terminator);
  if (end == std::string_view::npos) {
    return 0;
  }
  if (rest.starts_with(BackgroundReplyStart)) {
    const std::string_view name =
        rest.substr(BackgroundReplyStart.size(), end - BackgroundReplyStart.size());
    if (IsColourName(name)) {
      scan.defaultBackground = std::string(name);
    }
  }
  return end + (end == bell ? 1 : StringTerminator.size());
}

bool InsideTmux(const MultiplexerEnvironment& environment) {
  return !environment.tmux.empty() || environment.term.starts_with("tmux");
}

}  // namespace

std::string StartQuery(bool askColors, bool askImages, bool askKitty) {
  std::string query;
  if (askImages && askKitty) {
    query += KittyQuery;
  }
  if (askImages) {
    query += CellSizeQuery;
    query += SixelLimitQuery;
  }
  if (askColors) {
    query += ColorQueries;
  }
  query += BackgroundQuery;
  query += DeviceAttributesQuery;
  return query;
}

ReplyScan ScanReplies(std::string_view bytes) {
  ReplyScan scan;
  size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    if (rest.starts_with("\x1bP") || rest.starts_with("\x1b_")) {
      const size_t length = TakeControlString(rest, scan);
      if (length == 0) {
        scan.keyBytes += rest;  // cut off: the rest may still come
        break;
      }
      i += length;
      continue;
    }
    if (rest.starts_with("\x1b]")) {
      const size_t length = TakeOperatingSystemCommand(rest, scan);
      if (length == 0) {
        scan.keyBytes += rest;  // cut off: the rest may still come
        break;
      }
      i += length;
      continue;
    }
    if (const size_t length = DeviceAttributesLength(rest); length > 0) {
      scan.sentinelSeen = true;
      scan.images.sixelListed = scan.images.sixelListed || ListsSixel(rest.substr(3, length - 4));
      i += length;
      continue;
    }
    if (const size_t length = CellSizeLength(rest, scan.images.reportedCell); length > 0) {
      i += length;
      continue;
    }
    if (const size_t length = GraphicsReplyLength(rest, scan.images.sixelLimit); length > 0) {
      i += length;
      continue;
    }
    scan.keyBytes += bytes[i];
    ++i;
  }
  return scan;
}

// A view chosen by name other than pixel shows no image, so nothing is asked for it. GNU screen
// takes an APC for its status line and draws no sixels through; the Linux console prints an APC
// and answers none of the image questions.
bool ImageQueryWanted(ViewChoice view, const MultiplexerEnvironment& environment) {
  if (view != ViewChoice::Auto && view != ViewChoice::Pixel) {
    return false;
  }
  return !InsideGnuScreen(environment) && !OnLinuxConsole(environment.term);
}

// tmux sets its pane's title from an APC, so the query would rename the pane; kitty's protocol
// does not pass through it in any case.
bool KittyQueryWanted(ViewChoice view, const MultiplexerEnvironment& environment) {
  return ImageQueryWanted(view, environment) && !InsideTmux(environment);
}
