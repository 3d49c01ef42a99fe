// What the sixel encoder costs: the bytes and the time of one image of the guy's first frame,
// drawn as the VGA's pixels and scaled to the sizes a pixel view may use, whole and as a strip of
// 16 rows through its middle, the kind of changed part a refresh sends. The time is the mean of
// many runs, in processor time, into a buffer that keeps its capacity, as a renderer's would, and
// beside it the share of one core that 70 such images a second would take.
//
//   build/bench/SixelBench
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "images/Sixel.h"
#include "pc/TextScreen.h"
#include "raster/VgaRaster.h"

#include "GuyPicture.h"

namespace {

// The processor time of this process, so that other programs on the machine do not count.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr double RefreshesPerSecond = 70;
constexpr double SecondsPerFigure = 0.5;

// Nearest-neighbour scaling of the VGA's pixels to width x height.
std::vector<uint8_t> Scaled(const std::vector<uint8_t>& vga, int width, int height) {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const int sourceY = y * VgaHeight / height;
    for (int x = 0; x < width; ++x) {
      pixels.push_back(vga[static_cast<size_t>(sourceY * VgaWidth + x * VgaWidth / width)]);
    }
  }
  return pixels;
}

void Measure(const char* name, const IndexedImage& image, int16_t firstRow, int16_t rowCount) {
  std::string out;
  AppendSixel(out, image, {0, firstRow, image.width, rowCount});
  const size_t bytes = out.size();
  int runs = 0;
  const double started = CpuSeconds();
  double seconds = 0;
  while (seconds < SecondsPerFigure || runs < 20) {
    out.clear();
    AppendSixel(out, image, {0, firstRow, image.width, rowCount});
    ++runs;
    seconds = CpuSeconds() - started;
  }
  const double microseconds = seconds * 1e6 / runs;
  std::printf("%-34s %5d x %-4d %9zu %10.1f %13.2f\n", name, image.width, rowCount, bytes,
              microseconds, microseconds * 1e-6 * RefreshesPerSecond * 100);
}

}  // namespace

int main() {
  const std::vector<uint8_t> vga = GuyPixels();
  if (vga.empty()) {
    std::fprintf(stderr, "SixelBench: no gubbe1.raw in %s/pictures: build it first\n",
                 QUIET_RAIN_BUILD_DIR);
    return 1;
  }
  std::printf("%-34s %12s %9s %10s %13s\n", "image", "pixels", "bytes", "us each",
              "% core at 70/s");
  struct Size {
    int16_t width, height;
  };
  for (const Size size : {Size{640, 400}, Size{720, 540}, Size{1000, 800}}) {
    const std::vector<uint8_t> pixels = Scaled(vga, size.width, size.height);
    const IndexedImage image{size.width, size.height, pixels};
    const std::string whole =
        "guy, whole, " + std::to_string(size.width) + " x " + std::to_string(size.height);
    Measure(whole.c_str(), image, 0, size.height);
    const std::string strip = "guy, 16 rows from the middle";
    Measure(strip.c_str(), image, static_cast<int16_t>(size.height / 2 - 8), 16);
  }
  return 0;
}
