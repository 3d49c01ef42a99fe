// The JavaScript side of the page, called through EM_JS. The page's script (web/shell.html) keeps
// the queue of keydowns and taps in Module.pageKeys, the time spent hidden in Module.hiddenSeconds,
// shows the pixels at the display's next refresh (Module.putPixels), ends a sleep when its moment
// comes or a key does (Module.sleep), words the line under the canvas (Module.tell) and offers to
// play again (Module.demoEnded). It asks ChoosePageScale through PageScaleFor.
#include "web/EmscriptenPage.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <array>
#include <string>

#include "raster/VgaRaster.h"
#include "web/PageScale.h"

namespace {

constexpr int KeyNameBytes = 64;

// clang-format off
EM_JS(double, PageTimeOfDay, (), {
  const now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) +
         now.getMilliseconds() / 1000;
});

EM_JS(double, PageHiddenSeconds, (), { return Module.hiddenSeconds(); });

EM_JS(void, PagePutPixels, (const uint8_t* rgba, int bytes), {
  Module.putPixels(HEAPU8.subarray(rgba, rgba + bytes));
});

EM_JS(int, PageKeyCount, (), { return Module.pageKeys.length; });

// Writes the oldest key's name and place into `name` and `code` and returns its modifiers: 1 Ctrl,
// 2 Shift, 4 AltGr.
EM_JS(int, PageTakeKey, (char* name, char* code, int size), {
  const key = Module.pageKeys.shift();
  stringToUTF8(key.key, name, size);
  stringToUTF8(key.code, code, size);
  return (key.control ? 1 : 0) | (key.shift ? 2 : 0) | (key.altGraph ? 4 : 0);
});

EM_ASYNC_JS(void, PageSleep, (double milliseconds, int wakeOnKey), {
  await Module.sleep(milliseconds, wakeOnKey !== 0);
});

EM_JS(void, PageTell, (const char* phase, const char* choices), {
  Module.tell(UTF8ToString(phase), UTF8ToString(choices));
});

EM_JS(void, PageReport, (const char* line), { console.error(UTF8ToString(line)); });

EM_JS(void, PageEnded, (int status), { Module.demoEnded(status); });
// clang-format on

}  // namespace

// The page's layout asks this on every resize: the picture's size on the screen and the canvas's
// own size, for a room in screen pixels, as four numbers that stay until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const int32_t* PageScaleFor(int32_t roomWidth, int32_t roomHeight) {
  static std::array<int32_t, 4> sizes{};
  const PageScale scale = ChoosePageScale(roomWidth, roomHeight);
  sizes = {scale.width, scale.height, scale.drawWidth, scale.drawHeight};
  return sizes.data();
}

double EmscriptenPage::NowSeconds() { return emscripten_get_now() / 1000; }

double EmscriptenPage::HiddenSeconds() { return PageHiddenSeconds(); }

double EmscriptenPage::TimeOfDaySeconds() { return PageTimeOfDay(); }

void EmscriptenPage::PutPixels(std::span<const uint8_t> rgba) {
  if (rgba.size() >= static_cast<size_t>(VgaPixels) * 4) {
    PagePutPixels(rgba.data(), VgaPixels * 4);
  }
}

bool EmscriptenPage::KeyWaiting() { return PageKeyCount() > 0; }

PageKey EmscriptenPage::TakeKey() {
  std::array<char, KeyNameBytes> name{};
  std::array<char, KeyNameBytes> code{};
  const int modifiers = PageTakeKey(name.data(), code.data(), KeyNameBytes);
  return PageKey{std::string(name.data()), std::string(code.data()), (modifiers & 1) != 0,
                 (modifiers & 2) != 0, (modifiers & 4) != 0};
}

// The page's timer counts whole milliseconds and fires late rather than early: the back end
// waits out what is left.
void EmscriptenPage::Sleep(double seconds, bool wakeOnKey) {
  PageSleep(seconds * 1000, wakeOnKey ? 1 : 0);
}

void EmscriptenPage::Tell(std::string_view phase, std::string_view choicesByRow) {
  PageTell(std::string(phase).c_str(), std::string(choicesByRow).c_str());
}

void EmscriptenPage::Report(std::string_view line) { PageReport(std::string(line).c_str()); }

void EmscriptenPage::Ended(int status) { PageEnded(status); }

#endif
