// Fuzzes kitty's graphics sequences with small sixteen-colour pictures: one sent whole, then a
// rectangle and a run of rows of another edited into it (past the picture's edges too). Read back
// as kitty reads them (tests/support/KittyScreen.h: libpng for the palette PNGs, zlib for the
// deflated RGB), the picture must be exactly the pixels sent, each edit changing its own pixels
// and no others. Every sequence carries at most KittyChunkBytes of base64; every edit of a picture
// no wider than the VGA's is one sequence, as kitty needs it; the picture is placed over the cells
// asked for; a picture with fewer indices than its size needs sends nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "images/KittyGraphics.h"
#include "raster/VgaRaster.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/KittyScreen.h"

namespace {

// A picture's indices from the fuzzer's bytes, repeated where they run out.
std::vector<uint8_t> Indices(FuzzBytes& input, size_t count) {
  std::vector<uint8_t> indices(count);
  const size_t start = input.at;
  const size_t left = input.size - std::min(start, input.size);
  for (size_t k = 0; k < count; ++k) {
    indices[k] = left == 0 ? 0 : static_cast<uint8_t>(input.data[start + k % left] & 15);
  }
  input.at += std::min(left, count);
  return indices;
}

// Each sequence on its own: the payload within a chunk; an edit in one sequence; the whole
// picture's first sequence naming its cells.
void CheckSequences(std::string_view bytes, int16_t columns, int16_t rows) {
  for (size_t at = bytes.find("\x1b_G"); at != std::string_view::npos;
       at = bytes.find("\x1b_G", at)) {
    const size_t end = bytes.find("\x1b\\", at);
    Check(end != std::string_view::npos);
    const std::string_view body = bytes.substr(at + 3, end - at - 3);
    const size_t semicolon = body.find(';');
    Check(semicolon != std::string_view::npos);
    const std::string_view keys = body.substr(0, semicolon);
    Check(body.size() - semicolon - 1 <= KittyChunkBytes);
    if (keys.starts_with("a=f,")) Check(keys.ends_with("m=0"));
    if (keys.starts_with("a=T,")) {
      const std::string cells = ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows);
      Check(keys.find(cells) != std::string_view::npos);
    }
    at = end + 2;
  }
}

// Copies the part of rectangle x, y, width, height that lies in the picture from `from` to `to`.
void CopyRectangle(const std::vector<uint8_t>& from, std::vector<uint8_t>& to, int pictureWidth,
                   int pictureHeight, int x, int y, int width, int height) {
  for (int row = std::max(y, 0); row < std::min(y + height, pictureHeight); ++row) {
    for (int column = std::max(x, 0); column < std::min(x + width, pictureWidth); ++column) {
      const size_t index = static_cast<size_t>(row) * pictureWidth + column;
      to[index] = from[index];
    }
  }
}

void CheckShows(const KittyScreen& screen, const std::vector<uint8_t>& expected, int width,
                int height) {
  Check(screen.Error().empty() && screen.Placed());
  Check(screen.Width() == width && screen.Height() == height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Check(screen.ColorAt(x, y) == expected[static_cast<size_t>(y) * width + x]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes input{data, size};
  // Mostly small pictures, which are read back fast; one in eight as wide as the VGA's and few
  // rows high, whose edits are cut into several bands.
  const bool wide = input.Byte() % 8 == 0;
  const int16_t width = static_cast<int16_t>(
      1 + (wide ? (input.Byte() << 8 | input.Byte()) % VgaWidth : input.Byte() % 96));
  const int16_t height = static_cast<int16_t>(1 + input.Byte() % (wide ? 16 : 64));
  const int16_t columns = static_cast<int16_t>(1 + input.Byte());
  const int16_t rows = static_cast<int16_t>(1 + input.Byte());
  const int16_t x = static_cast<int16_t>(static_cast<int8_t>(input.Byte()));
  const int16_t y = static_cast<int16_t>(static_cast<int8_t>(input.Byte()));
  const int16_t editWidth = static_cast<int16_t>(input.Byte() - 16);
  const int16_t editHeight = static_cast<int16_t>(input.Byte() - 16);
  const int16_t firstRow = static_cast<int16_t>(static_cast<int8_t>(input.Byte()));
  const int16_t rowCount = static_cast<int16_t>(static_cast<int8_t>(input.Byte()));
  const size_t pixels = static_cast<size_t>(width) * height;
  const std::vector<uint8_t> first = Indices(input, pixels);
  const std::vector<uint8_t> second = Indices(input, pixels);
  const std::vector<uint8_t> third = Indices(input, pixels);

  std::string out;
  const std::vector<uint8_t> cut(first.begin(), first.end() - 1);
  AppendKittyImage(out, 7, IndexedImage{width, height, cut}, columns, rows);
  AppendKittyRectangle(out, 7, IndexedImage{width, height, cut}, 0, 0, width, height);
  Check(out.empty());

  KittyScreen screen;
  AppendKittyImage(out, 7, IndexedImage{width, height, first}, columns, rows);
  CheckSequences(out, columns, rows);
  screen.Write(out);
  std::vector<uint8_t> expected = first;
  CheckShows(screen, expected, width, height);

  out.clear();
  AppendKittyRectangle(out, 7, IndexedImage{width, height, second}, x, y, editWidth, editHeight);
  CheckSequences(out, columns, rows);
  screen.Write(out);
  CopyRectangle(second, expected, width, height, x, y, editWidth, editHeight);
  CheckShows(screen, expected, width, height);

  out.clear();
  AppendKittyRows(out, 7, IndexedImage{width, height, third}, firstRow, rowCount);
  CheckSequences(out, columns, rows);
  screen.Write(out);
  CopyRectangle(third, expected, width, height, 0, firstRow, width, rowCount);
  CheckShows(screen, expected, width, height);

  screen.Write(KittyDeleteAll());
  Check(!screen.Placed());
  return 0;
}
