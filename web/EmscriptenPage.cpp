// The JavaScript side of the page, called through EM_JS. The page's script (web/shell.html) keeps
// the queue of keydowns in Module.pageKeys, counts the frames put on the canvas in
// Module.frameTimes, and shows the offer to play again in Module.demoEnded.
#include "web/EmscriptenPage.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "raster/VgaRaster.h"

namespace {

constexpr int KeyNameBytes = 64;

// clang-format off
EM_JS(double, PageTimeOfDay, (), {
  const now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) +
         now.getMilliseconds() / 1000;
});

EM_JS(void, PagePutPixels, (const uint8_t* rgba, int width, int height), {
  const canvas = Module.canvas;
  const context = canvas.getContext("2d");
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  context.putImageData(new ImageData(pixels, width, height), 0, 0);
  Module.frameTimes.push(performance.now());
});

EM_JS(int, PageKeyCount, (), { return Module.pageKeys.length; });

// Writes the oldest key's name into `name` and returns whether Ctrl was held.
EM_JS(int, PageTakeKey, (char* name, int size), {
  const key = Module.pageKeys.shift();
  stringToUTF8(key.key, name, size);
  return key.control ? 1 : 0;
});

EM_JS(void, PageReport, (const char* line), { console.error(UTF8ToString(line)); });

EM_JS(void, PageEnded, (int status), { Module.demoEnded(status); });
// clang-format on

}  // namespace

double EmscriptenPage::NowSeconds() { return emscripten_get_now() / 1000; }

double EmscriptenPage::TimeOfDaySeconds() { return PageTimeOfDay(); }

void EmscriptenPage::PutPixels(std::span<const uint8_t> rgba) {
  if (rgba.size() >= static_cast<size_t>(VgaPixels) * 4) {
    PagePutPixels(rgba.data(), VgaWidth, VgaHeight);
  }
}

bool EmscriptenPage::KeyWaiting() { return PageKeyCount() > 0; }

PageKey EmscriptenPage::TakeKey() {
  std::array<char, KeyNameBytes> name{};
  const bool control = PageTakeKey(name.data(), KeyNameBytes) != 0;
  return PageKey{std::string(name.data()), control};
}

// Whole milliseconds, rounded down: the timer fires late rather than early, and the back end
// waits out what is left.
void EmscriptenPage::Sleep(double seconds) {
  emscripten_sleep(static_cast<unsigned>(std::max(0.0, std::floor(seconds * 1000))));
}

void EmscriptenPage::Report(std::string_view line) { PageReport(std::string(line).c_str()); }

void EmscriptenPage::Ended(int status) { PageEnded(status); }

#endif
