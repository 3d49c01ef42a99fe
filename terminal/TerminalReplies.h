// The one round of questions the demo sends a terminal at start, and the reading of its replies
// out of the bytes that come back, where keys the viewer typed meanwhile may stand before, between
// and after them. Pure: bytes in, replies and key bytes out.
#pragma once

#include <string>
#include <string_view>

#include "images/ImageSupport.h"
#include "terminal/ColorSupport.h"
#include "terminal/View.h"

// The round: the questions asked for, then the primary device attributes (DA1), which every
// terminal answers, so that its reply closes the round; it also lists sixel graphics where the
// terminal has them. Colours: sets a 24-bit colour and asks for the SGR state back (DECRQSS),
// which a terminal that keeps 24-bit colours reports with the same colour, and resets the
// attributes. Images: the kitty graphics query where `askKitty` (an APC, which some terminals and
// multiplexers do not ignore), the size of a cell in pixels (ESC [ 16 t) and the largest sixel
// image the terminal shows (XTSMGRAPHICS). Always: the terminal's default background colour
// (OSC 11), which the demo sets to black while it shows and back to this one at the end, so that
// the window's border and padding, which no cell covers, are black too.
std::string StartQuery(bool askColors, bool askImages, bool askKitty);

struct ReplyScan {
  std::string keyBytes;            // everything that is no reply, in its order
  bool sentinelSeen = false;       // the DA1 reply came: no more replies to wait for
  bool trueColorShown = false;     // the DECRQSS reply holds the colour 1, 2, 3 in 24 bits
  bool indexedColorShown = false;  // it holds a foreground in the 256-colour form instead
  ImageReplies images{};           // what the DA1, kitty and cell size replies said
  // The default background as the terminal named it ("rgb:ffff/ffff/ffff"); empty where it did
  // not answer, or answered with anything but the letters, digits and marks of a colour name.
  std::string defaultBackground;
};

// Takes the replies out of `bytes`. A reply cut off at the end stays in `keyBytes`, where the key
// parser drops it as a sequence that makes no key.
ReplyScan ScanReplies(std::string_view bytes);

// Whether the image questions are asked at all: only where the pixel view may be shown (the view
// left to auto, or pixel chosen), and not inside GNU screen or on the Linux console.
bool ImageQueryWanted(ViewChoice view, const MultiplexerEnvironment& environment);

// Whether the kitty graphics query may be sent among them: not where the image questions are not
// asked, and not inside tmux, which takes it for a pane title.
bool KittyQueryWanted(ViewChoice view, const MultiplexerEnvironment& environment);
