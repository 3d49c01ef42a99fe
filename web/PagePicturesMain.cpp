// The page's pictures, drawn at build time from the demo's own: the favicon from the skull with
// its eyes alight, the preview image from the title card, each as the 4:3 screen showed it (a cell
// 1.2 times as high as wide), a palette PNG of our own making written as a data: URL that the
// page carries inside its one file.
//
//   quiet-rain-page-pictures PICTURE-DIR OUTPUT-DIR
// writes OUTPUT-DIR/favicon.png and preview.png, and favicon.url and preview.url beside them.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "images/PalettePng.h"
#include "pc/Vga.h"

namespace {

// A rectangle of a picture's cells, each drawn as `cellWidth` x `cellHeight` pixels of its colour.
struct PagePicture {
  std::string_view name;
  std::string_view source;
  int16_t column;  // the first cell, counted from 1
  int16_t row;
  int16_t columns;
  int16_t rows;
  int16_t cellWidth;
  int16_t cellHeight;
};

// The skull's head and jaw, nearly square; the whole title card at 800 x 600.
constexpr PagePicture Favicon{"favicon", "skulle2.raw", 13, 3, 55, 46, 5, 6};
constexpr PagePicture Preview{"preview", "text1.raw", 1, 1, ScreenColumns, BlockRows, 10, 12};

constexpr size_t PictureBytes = static_cast<size_t>(ScreenColumns) * BlockRows;

std::string Base64(const std::vector<uint8_t>& bytes) {
  constexpr std::string_view Alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - at);
    uint32_t group = 0;
    for (size_t i = 0; i < 3; ++i) group = (group << 8) | (i < count ? bytes[at + i] : 0);
    for (size_t i = 0; i < 4; ++i) {
      text.push_back(i <= count ? Alphabet[(group >> (18 - 6 * i)) & 63] : '=');
    }
  }
  return text;
}

bool Write(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

bool Draw(const PagePicture& picture, const std::string& pictureDir, const std::string& outputDir) {
  std::ifstream file(pictureDir + "/" + std::string(picture.source), std::ios::binary);
  const std::vector<uint8_t> cells((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  if (cells.size() != PictureBytes) {
    std::cerr << "quiet-rain-page-pictures: cannot read " << pictureDir << "/" << picture.source
              << "\n";
    return false;
  }
  const int16_t width = static_cast<int16_t>(picture.columns * picture.cellWidth);
  const int16_t height = static_cast<int16_t>(picture.rows * picture.cellHeight);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int16_t y = 0; y < height; ++y) {
    for (int16_t x = 0; x < width; ++x) {
      const int cell = (picture.row - 1 + y / picture.cellHeight) * ScreenColumns +
                       (picture.column - 1 + x / picture.cellWidth);
      // Every cell is a full block, which shows its foreground colour.
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          cells[static_cast<size_t>(cell)] & 15;
    }
  }
  const std::vector<uint8_t> png =
      PalettePng(IndexedImage{width, height, pixels}, 0, 0, width, height);
  const std::string base = outputDir + "/" + std::string(picture.name);
  const std::string url = "data:image/png;base64," + Base64(png);
  if (!Write(base + ".png",
             std::string_view(reinterpret_cast<const char*>(png.data()), png.size())) ||
      !Write(base + ".url", url)) {
    std::cerr << "quiet-rain-page-pictures: cannot write " << base << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quiet-rain-page-pictures PICTURE-DIR OUTPUT-DIR\n";
    return 2;
  }
  return Draw(Favicon, argv[1], argv[2]) && Draw(Preview, argv[1], argv[2]) ? 0 : 1;
}
