// What the kitty graphics sequences cost for a block picture: the guy's first frame as the pixel
// view sends it, 640 x 400 VGA pixels. Prints the size of the picture as compressed RGB (with and
// without the matches one row back) and as our palette PNG, and the bytes and time of the
// sequences: the whole picture, a strip of 8 pixel rows (one row of cells), and edits of a few
// cells, as the pixel view makes them, averaged over many rounds.
//
//   build/bench/KittyGraphicsBench
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "images/Deflate.h"
#include "images/KittyGraphics.h"
#include "images/PalettePng.h"
#include "pc/Vga.h"
#include "raster/VgaRaster.h"

#include "GuyPicture.h"

namespace {

constexpr int16_t CellPixels = 8;  // a cell of the block screen is 8 x 8 pixels of one colour

std::vector<uint8_t> RgbOf(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> rgb;
  for (const uint8_t index : pixels) {
    rgb.insert(rgb.end(), {VgaPalette[index].red, VgaPalette[index].green, VgaPalette[index].blue});
  }
  return rgb;
}

// Microseconds per call of `work`, over `rounds` calls.
template <typename Work>
double MicrosecondsPerCall(int rounds, Work work) {
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) work();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / rounds;
}

void PrintSize(const char* name, size_t bytes, size_t of) {
  std::printf("  %-34s %6zu bytes, 1 : %.1f\n", name, bytes,
              static_cast<double>(of) / static_cast<double>(bytes));
}

}  // namespace

int main() {
  const std::vector<uint8_t> pixels = GuyPixels();
  if (pixels.empty()) {
    std::fprintf(stderr, "KittyGraphicsBench: gubbe1.raw not found in %s/pictures\n",
                 QUIET_RAIN_BUILD_DIR);
    return 1;
  }
  const IndexedImage image{VgaWidth, VgaHeight, pixels};
  const std::vector<uint8_t> rgb = RgbOf(pixels);
  const std::array<int32_t, 2> pixelAndRow = {3, 3 * VgaWidth};
  const std::array<int32_t, 1> pixelOnly = {3};
  std::printf("the guy, 640 x 400 RGB: %zu bytes\n", rgb.size());
  PrintSize("deflate, a pixel and a row back:", Deflate(rgb, pixelAndRow).size(), rgb.size());
  PrintSize("deflate, a pixel back only:", Deflate(rgb, pixelOnly).size(), rgb.size());
  PrintSize("palette PNG:", PalettePng(image, 0, 0, VgaWidth, VgaHeight).size(), rgb.size());

  std::string out;
  const double wholeMicroseconds = MicrosecondsPerCall(200, [&] {
    out.clear();
    AppendKittyImage(out, 1, image, 160, 50);
  });
  std::printf("AppendKittyImage, whole picture: %zu bytes, %.0f us\n", out.size(),
              wholeMicroseconds);
  size_t stripBytes = 0;
  int strips = 0;
  const double stripMicroseconds = MicrosecondsPerCall(2000, [&] {
    const auto first = static_cast<int16_t>((strips % (VgaHeight / CellPixels)) * CellPixels);
    out.clear();
    AppendKittyRows(out, 1, image, first, CellPixels);
    stripBytes += out.size();
    ++strips;
  });
  std::printf("AppendKittyRows, one strip of 8 rows: %.0f bytes on average, %.1f us\n",
              static_cast<double>(stripBytes) / strips, stripMicroseconds);
  // Each edit of `cells` cells at every place of a row of cells in turn, row after row.
  for (const int16_t cells : {1, 2, 5, 6, 10, 20}) {
    const int16_t width = static_cast<int16_t>(cells * CellPixels);
    const int places = (VgaWidth / width) * (VgaHeight / CellPixels);
    size_t editBytes = 0;
    int edits = 0;
    const double editMicroseconds = MicrosecondsPerCall(20000, [&] {
      const int place = edits % places;
      const auto x = static_cast<int16_t>(place % (VgaWidth / width) * width);
      const auto y = static_cast<int16_t>(place / (VgaWidth / width) * CellPixels);
      out.clear();
      AppendKittyRectangle(out, 1, image, x, y, width, CellPixels);
      editBytes += out.size();
      ++edits;
    });
    std::printf("AppendKittyRectangle, %2d cells: %.0f bytes on average, %.2f us\n", cells,
                static_cast<double>(editBytes) / edits, editMicroseconds);
  }
  return 0;
}
