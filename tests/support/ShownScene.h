// Which part of the demo a terminal shows, told from the screen that a terminal emulator made of
// the demo's bytes, in the full view of an 80 x 50 terminal: for tests of the real program far
// from the test, as through ssh, where nothing but its output can be watched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/VtermScreen.h"

enum class ShownScene { Menu, Black, Guy, Box, Skull, Credits, Text, End, Other };

const char* NameOf(ShownScene scene);

ShownScene SceneOn(const VtermScreen& screen);

// A part of the demo, first shown by the refresh that ends at `offset` of the output.
struct SceneStart {
  ShownScene scene;
  size_t offset;
};

// The parts shown one after the other, as ScenesShown tells them, with where each began.
std::vector<SceneStart> SceneStarts(std::string_view output);

// The parts shown one after the other by the refreshes in `output` (each ends its synchronised
// update), a part that lasts several refreshes named once, refreshes that show none of them
// (a blank screen, a picture half drawn) left out.
std::vector<ShownScene> ScenesShown(std::string_view output);

// Whether `output` has shown a frame of the guy by its end.
bool ShowsTheGuy(std::string_view output);
