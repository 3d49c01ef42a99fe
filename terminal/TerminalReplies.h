// The one query the demo sends a terminal at start, and the reading of its replies out of the
// bytes that come back, where keys the viewer typed meanwhile may stand before, between and after
// them. Pure: bytes in, replies and key bytes out.
#pragma once

#include <string>
#include <string_view>

// Sets a 24-bit colour and asks for the SGR state back (DECRQSS), which a terminal that keeps
// 24-bit colours reports with the same colour; resets the attributes; then asks for the primary
// device attributes (DA1), which every terminal answers, so that its reply closes the round.
constexpr std::string_view ColorQuery = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[c";

struct ReplyScan {
  std::string keyBytes;         // everything that is no reply, in its order
  bool sentinelSeen = false;    // the DA1 reply came: no more replies to wait for
  bool trueColorShown = false;  // the DECRQSS reply holds the colour 1, 2, 3 in 24 bits
};

// Takes the replies out of `bytes`. A reply cut off at the end stays in `keyBytes`, where the key
// parser drops it as a sequence that makes no key.
ReplyScan ScanReplies(std::string_view bytes);
