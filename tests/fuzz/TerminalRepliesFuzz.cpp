// Fuzzes the reading of the terminal's replies to the questions at start, two ways. Raw bytes:
// whatever comes, the scan never crashes, the bytes it leaves as keys are the input's own in their
// order, every figure it reads is within range, and the decisions made from them (the cell size,
// the image limit, the colour tier) stay within theirs. A stream built by the fuzzer of
// well-formed replies of every kind, with typed keys among them: the scan must read each reply as
// it was written and give back exactly the typed keys.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "images/ImageSupport.h"
#include "terminal/ColorSupport.h"
#include "terminal/TerminalReplies.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// A number of up to five digits, past the 16-bit range too.
int FiveDigits(FuzzBytes& input) {
  return (input.Byte() << 16 | input.Byte() << 8 | input.Byte()) % 100000;
}

bool IsSubsequence(std::string_view part, std::string_view whole) {
  size_t at = 0;
  for (const char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

bool IsColourNameByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' ||
         c == '/' || c == '#' || c == '.';
}

int16_t Held(int value) { return static_cast<int16_t>(std::min(value, int{INT16_MAX})); }

// The promises that hold for any scan and for what is decided from it.
void CheckScan(std::string_view bytes, const ReplyScan& scan, CellPixels fromWindow) {
  Check(IsSubsequence(scan.keyBytes, bytes));
  Check(scan.images.reportedCell.width >= 0 && scan.images.reportedCell.height >= 0);
  Check(scan.images.sixelLimit.width >= 0 && scan.images.sixelLimit.height >= 0);
  Check((scan.images.sixelLimit.width == 0) == (scan.images.sixelLimit.height == 0));
  Check(scan.defaultBackground.size() <= 40);
  Check(
      std::all_of(scan.defaultBackground.begin(), scan.defaultBackground.end(), IsColourNameByte));

  const ImageSupport support = DecideImageSupport(scan.images, fromWindow);
  const bool cellKnown = support.cell.width != 0 || support.cell.height != 0;
  if (cellKnown) {
    for (const int16_t side : {support.cell.width, support.cell.height}) {
      Check(side >= SmallestCellSide && side <= LargestCellSide);
    }
  } else {
    Check(support.protocol == ImageProtocol::None);
  }
  Check(support.limit.width > 0 && support.limit.width <= LargestPicture.width);
  Check(support.limit.height > 0 && support.limit.height <= LargestPicture.height);
  const CellPixels resized = CellAfterResize(support.cell, fromWindow);
  Check(resized == support.cell ||
        (resized.width >= SmallestCellSide && resized.width <= LargestCellSide &&
         resized.height >= SmallestCellSide && resized.height <= LargestCellSide));

  const ColorMode mode = DecideColorMode(ColorChoice::Auto, ColorEnvironment{},
                                         {scan.trueColorShown, scan.indexedColorShown});
  Check(mode == (scan.trueColorShown      ? ColorMode::TrueColor
                 : scan.indexedColorShown ? ColorMode::Indexed256
                                          : ColorMode::Ansi16));
}

// What a stream of well-formed replies must be read as.
struct Expected {
  std::string keys;
  ReplyScan scan;
};

void AddReply(FuzzBytes& input, std::string& stream, Expected& expected) {
  const uint8_t kind = input.Byte() % 8;
  switch (kind) {
    case 0: {  // a typed key: a printable byte, which starts no reply
      const char key = static_cast<char>(0x20 + input.Byte() % 0x5F);
      stream += key;
      expected.keys += key;
      break;
    }
    case 1: {  // DA1: the class and some attributes
      const int deviceClass = input.Byte() % 70;
      std::string reply = "\x1b[?" + std::to_string(deviceClass);
      bool sixel = false;
      for (int count = input.Byte() % 6; count > 0; --count) {
        const int attribute = input.Byte() % 30;
        reply += ";" + std::to_string(attribute);
        sixel = sixel || attribute == 4;
      }
      stream += reply + "c";
      expected.scan.sentinelSeen = true;
      expected.scan.images.sixelListed =
          expected.scan.images.sixelListed || (sixel && deviceClass >= 62);
      break;
    }
    case 2: {  // the cell's size in pixels
      const int height = FiveDigits(input);
      const int width = FiveDigits(input);
      stream += "\x1b[6;" + std::to_string(height) + ";" + std::to_string(width) + "t";
      expected.scan.images.reportedCell = CellPixels{Held(width), Held(height)};
      break;
    }
    case 3: {  // XTSMGRAPHICS, for the sixel geometry or another item, with any status
      const int item = input.Byte() % 4;
      const int status = input.Byte() % 3;
      const int width = FiveDigits(input);
      const int height = FiveDigits(input);
      stream += "\x1b[?" + std::to_string(item) + ";" + std::to_string(status) + ";" +
                std::to_string(width) + ";" + std::to_string(height) + "S";
      if (item == 2 && status == 0 && width > 0 && height > 0) {
        expected.scan.images.sixelLimit = PixelSize{Held(width), Held(height)};
      }
      break;
    }
    case 4: {  // kitty's answer to its query, yes or no
      const bool ok = input.Byte() % 2 == 0;
      stream += ok ? "\x1b_Gi=31;OK\x1b\\" : "\x1b_Gi=31;ENOENT:file not found\x1b\\";
      expected.scan.images.kittyAnswered = expected.scan.images.kittyAnswered || ok;
      break;
    }
    case 5: {  // DECRQSS: the colour given back in 24 bits, as a 256-colour entry, or refused
      const uint8_t form = input.Byte() % 3;
      stream += form == 0   ? "\x1bP1$r0;38:2::1:2:3m\x1b\\"
                : form == 1 ? "\x1bP1$r0;38;5;16m\x1b\\"
                            : "\x1bP0$r\x1b\\";
      expected.scan.trueColorShown = expected.scan.trueColorShown || form == 0;
      expected.scan.indexedColorShown = expected.scan.indexedColorShown || form == 1;
      break;
    }
    case 6: {  // OSC 11: the default background, ended by ST or BEL
      std::string name = "rgb:";
      for (int count = input.Byte() % 12; count > 0; --count) {
        name += "0123456789abcdef/"[input.Byte() % 17];
      }
      stream += "\x1b]11;" + name + (input.Byte() % 2 == 0 ? "\x1b\\" : "\a");
      expected.scan.defaultBackground = name;
      break;
    }
    default: {  // another OSC, passed over
      stream += "\x1b]10;rgb:1/2/3\x1b\\";
      break;
    }
  }
}

void CheckWellFormed(FuzzBytes& input, CellPixels fromWindow) {
  std::string stream;
  Expected expected;
  while (input.Left() && stream.size() < 4096) {
    AddReply(input, stream, expected);
  }
  const ReplyScan scan = ScanReplies(stream);
  CheckScan(stream, scan, fromWindow);
  Check(scan.keyBytes == expected.keys);
  Check(scan.sentinelSeen == expected.scan.sentinelSeen);
  Check(scan.trueColorShown == expected.scan.trueColorShown);
  Check(scan.indexedColorShown == expected.scan.indexedColorShown);
  Check(scan.images.sixelListed == expected.scan.images.sixelListed);
  Check(scan.images.kittyAnswered == expected.scan.images.kittyAnswered);
  Check(scan.images.reportedCell == expected.scan.images.reportedCell);
  Check(scan.images.sixelLimit == expected.scan.images.sixelLimit);
  Check(scan.defaultBackground == expected.scan.defaultBackground);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes input{data, size};
  const bool wellFormed = input.Byte() % 2 == 1;
  const uint16_t columns = static_cast<uint16_t>(input.Byte() << 8 | input.Byte());
  const uint16_t rows = static_cast<uint16_t>(input.Byte() << 8 | input.Byte());
  const uint16_t xpixel = static_cast<uint16_t>(input.Byte() << 8 | input.Byte());
  const uint16_t ypixel = static_cast<uint16_t>(input.Byte() << 8 | input.Byte());
  const CellPixels fromWindow = CellPixelsFromWindow(columns, rows, xpixel, ypixel);
  Check(fromWindow.width >= 0 && fromWindow.height >= 0);
  if (wellFormed) {
    CheckWellFormed(input, fromWindow);
  } else {
    const std::string_view bytes(reinterpret_cast<const char*>(data) + input.at, size - input.at);
    CheckScan(bytes, ScanReplies(bytes), fromWindow);
  }
  return 0;
}
