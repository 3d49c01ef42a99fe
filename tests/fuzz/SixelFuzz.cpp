// Fuzzes the sixel encoder with small sixteen-colour pictures, any rectangle of them (past their
// edges too), any budget and any step of rows. The image is read back by a strict decoder of the
// sixel language as the encoder speaks it (a sixel decoder of a library would be slow and lenient
// here): it must be one well-formed DCS string whose raster attributes give the rectangle cut to
// the picture and the rows written; every pixel of those rows painted, in the register defined
// with the VGA colour of its palette index before its first use and never defined again, and no
// bit set outside them. A cut image ends at a whole step of rows, and its bytes pass the budget
// by no more than the bands of one step and the band that spent it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "images/Sixel.h"
#include "pc/Vga.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

int PercentOf(uint8_t level) { return static_cast<int>(std::nearbyint(level * 100.0 / 255.0)); }

// The VGA colour whose channels are these whole percents, or -1.
int VgaColorOf(int red, int green, int blue) {
  for (size_t color = 0; color < VgaPalette.size(); ++color) {
    const Rgb& rgb = VgaPalette[color];
    if (PercentOf(rgb.red) == red && PercentOf(rgb.green) == green && PercentOf(rgb.blue) == blue) {
      return static_cast<int>(color);
    }
  }
  return -1;
}

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<int> pixels;  // the VGA colour of each, -1 where nothing painted it
};

class SixelReader {
 public:
  explicit SixelReader(std::string_view bytes) : bytes_(bytes) {}

  Decoded Read() {
    Expect("\x1bP0;1;0q\"1;1;");
    decoded_.width = Number();
    Expect(";");
    decoded_.height = Number();
    decoded_.pixels.assign(static_cast<size_t>(decoded_.width) * decoded_.height, -1);
    registers_.fill(-1);
    for (;;) {
      Check(at_ < bytes_.size());
      const char c = bytes_[at_++];
      if (c == '\x1b') {
        Expect("\\");
        Check(at_ == bytes_.size());
        return decoded_;
      }
      if (c == '#') {
        Register();
      } else if (c == '!') {
        const int count = Number();
        Check(count > 0 && at_ < bytes_.size());
        Paint(bytes_[at_++], count);
      } else if (c == '$') {
        x_ = 0;
      } else if (c == '-') {
        x_ = 0;
        y_ += 6;
      } else {
        Paint(c, 1);
      }
    }
  }

 private:
  void Expect(std::string_view text) {
    Check(bytes_.substr(at_, text.size()) == text);
    at_ += text.size();
  }

  int Number() {
    Check(at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9');
    long value = 0;
    while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
      value = value * 10 + (bytes_[at_++] - '0');
      Check(value <= std::numeric_limits<int16_t>::max());
    }
    return static_cast<int>(value);
  }

  // "#n" selects register n; "#n;2;r;g;b" defines it in RGB percents and selects it.
  void Register() {
    const int number = Number();
    Check(number >= 0 && number < 16);
    if (at_ < bytes_.size() && bytes_[at_] == ';') {
      Expect(";2;");
      const int red = Number();
      Expect(";");
      const int green = Number();
      Expect(";");
      const int blue = Number();
      const int color = VgaColorOf(red, green, blue);
      Check(color >= 0 && registers_[static_cast<size_t>(number)] == -1);
      registers_[static_cast<size_t>(number)] = color;
    }
    Check(registers_[static_cast<size_t>(number)] >= 0);
    selected_ = registers_[static_cast<size_t>(number)];
  }

  void Paint(char sixel, int count) {
    Check(sixel >= '?' && sixel <= '~' && selected_ >= 0);
    const int bits = sixel - '?';
    for (int k = 0; k < count; ++k, ++x_) {
      for (int row = 0; row < 6; ++row) {
        if ((bits >> row & 1) == 0) continue;
        Check(x_ < decoded_.width && y_ + row < decoded_.height);
        decoded_.pixels[static_cast<size_t>(y_ + row) * decoded_.width + x_] = selected_;
      }
    }
  }

  std::string_view bytes_;
  size_t at_ = 0;
  Decoded decoded_;
  std::array<int, 16> registers_{};
  int selected_ = -1;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes input{data, size};
  const int16_t width = static_cast<int16_t>(1 + input.Byte() % 64);
  const int16_t height = static_cast<int16_t>(1 + input.Byte() % 64);
  ImageRegion region;
  region.x = static_cast<int16_t>(static_cast<int8_t>(input.Byte()));
  region.y = static_cast<int16_t>(static_cast<int8_t>(input.Byte()));
  region.width = static_cast<int16_t>(input.Byte() - 16);
  region.height = static_cast<int16_t>(input.Byte() - 16);
  const uint8_t budgetByte = input.Byte();
  const size_t budget =
      budgetByte == 255 ? std::numeric_limits<size_t>::max() : size_t{budgetByte} * 16;
  const int16_t rowStep = static_cast<int16_t>(static_cast<int8_t>(input.Byte()) % 24);
  // A picture may hold fewer indices than its size needs: its last rows are then missing.
  const uint8_t shortBy = input.Byte();
  std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
  const size_t patternStart = input.at;
  for (size_t k = 0; k < indices.size(); ++k) {
    const size_t left = size - patternStart;
    indices[k] = left == 0 ? 0 : static_cast<uint8_t>(data[patternStart + k % left] & 15);
  }
  if (shortBy < 64) indices.resize(indices.size() - std::min<size_t>(shortBy, indices.size()));
  const IndexedImage image{width, height, indices};

  const std::string before = "before";
  std::string out = before;
  const int16_t rows = AppendSixel(out, image, region, budget, rowStep);

  const int rowsHeld = static_cast<int>(indices.size()) / width;
  const int left = std::max<int>(region.x, 0);
  const int right = std::min<int>(region.x + region.width, width);
  const int first = std::max<int>(region.y, 0);
  const int end = std::min<int>(region.y + region.height, std::min<int>(height, rowsHeld));
  if (right <= left || end <= first) {
    Check(rows == 0 && out == before);
    return 0;
  }
  Check(out.starts_with(before));
  const std::string_view imageBytes = std::string_view(out).substr(before.size());
  const Decoded decoded = SixelReader(imageBytes).Read();
  Check(decoded.width == right - left && decoded.height == rows);
  Check(rows >= 0 && rows <= end - first);
  const int step = std::max<int>(rowStep, 1);
  if (budget == std::numeric_limits<size_t>::max()) {
    Check(rows == end - first);
  } else {
    Check(rows == end - first || rows % step == 0);
  }
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < decoded.width; ++x) {
      const int shown = decoded.pixels[static_cast<size_t>(y) * decoded.width + x];
      Check(shown == indices[static_cast<size_t>(first + y) * width + left + x]);
    }
  }
  // The most bytes one band takes: for each colour its definition (at most 17 bytes), "$", "#n"
  // and a byte a column; "-" and a repeat for the band's fill.
  const size_t band = 16 * (static_cast<size_t>(decoded.width) + 21) + 16;
  const size_t header = 40;
  const size_t bands = static_cast<size_t>(rows + 5) / 6;
  Check(imageBytes.size() <= header + bands * band);
  if (budget != std::numeric_limits<size_t>::max()) {
    Check(imageBytes.size() <= header + budget + (static_cast<size_t>(step + 5) / 6 + 1) * band);
  }
  return 0;
}
