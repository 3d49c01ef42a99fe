// The parts of the demo told apart on a terminal emulator's screen, by the built pictures.
#include "tests/support/ShownScene.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "tests/support/ScreenText.h"

namespace {

// Recorded output is replayed on an emulated screen of 50 rows by 80 columns, one refresh at a
// time, and each finished screen is given a scene. Text in the first row tells the menu and the
// end screen; the other scenes are told by the colours of the cells, compared with the built
// pictures. SceneStarts keeps only the changes of scene, and the remaining functions reduce its
// list further.
constexpr int Rows = 50;
constexpr int Columns = 80;
constexpr std::string_view RefreshEnd = "\x1b[?2026l";

using Colours = std::vector<int>;

// The colour of each cell of a built picture, as the block screen shows it: the foreground.
Colours PictureColours(const std::string& name) {
  // A file that cannot be opened yields no bytes and so an empty list, which equals no full screen
  // of 4000 cells.
  std::ifstream file(PicturesDirectory() + "/" + name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Colours colours;
  for (const char byte : bytes) colours.push_back(static_cast<unsigned char>(byte) & 0x0F);
  return colours;
}

struct Pictures {
  std::vector<Colours> guy;
  std::vector<Colours> skull;
  std::vector<Colours> text;
};

const Pictures& BuiltPictures() {
  // The files are read once, at the first call, so the pictures must be built before then.
  static const Pictures pictures{
      {PictureColours("gubbe1.raw"), PictureColours("gubbe2.raw"), PictureColours("gubbe3.raw")},
      {PictureColours("skulle1.raw"), PictureColours("skulle2.raw"), PictureColours("skulle3.raw"),
       PictureColours("skulle4.raw")},
      {PictureColours("text1.raw"), PictureColours("text2.raw"), PictureColours("text3.raw")}};
  return pictures;
}

// Equality covers the length and every cell, so a picture still being drawn does not match.
bool OneOf(const Colours& shown, const std::vector<Colours>& pictures) {
  return std::find(pictures.begin(), pictures.end(), shown) != pictures.end();
}

}  // namespace

const char* NameOf(ShownScene scene) {
  // The scene's value is the index, so the order here must follow the enumerators of ShownScene.
  static constexpr std::array<const char*, 9> Names{"menu",    "black", "guy", "box",  "skull",
                                                    "credits", "text",  "end", "other"};
  return Names[static_cast<size_t>(scene)];
}

ShownScene SceneOn(const VtermScreen& screen) {
  // The text screens are tested before the size, so they are recognised at other sizes too.
  if (screen.RowText(1) == "Enter your choise:") return ShownScene::Menu;
  if (screen.RowText(1).starts_with("You have been experiencing")) return ShownScene::End;
  if (screen.Rows() != Rows || screen.Columns() != Columns) return ShownScene::Other;
  // A block is drawn as a full block in its ink or as a blank in its paper; anything else in a
  // cell is a letter of the credits rain.
  Colours colours;
  bool letters = false;
  for (int row = 1; row <= Rows; ++row) {
    for (int column = 1; column <= Columns; ++column) {
      const VtermCell cell = screen.At(row, column);
      if (cell.glyph == U'\u2588') {
        colours.push_back(cell.ink.vga);
      } else if (cell.glyph == U' ') {
        colours.push_back(cell.paper.vga);
      } else {
        letters = true;
        // The -1 only fills the place: one letter anywhere makes the scene Credits before any
        // colours are compared.
        colours.push_back(-1);
      }
    }
  }
  if (letters) return ShownScene::Credits;
  // Black must be tested before the greys below, since a screen of zeros would pass that test as
  // well.
  if (std::all_of(colours.begin(), colours.end(), [](int c) { return c == 0; })) {
    return ShownScene::Black;
  }
  if (OneOf(colours, BuiltPictures().guy)) return ShownScene::Guy;
  if (OneOf(colours, BuiltPictures().skull)) return ShownScene::Skull;
  if (OneOf(colours, BuiltPictures().text)) return ShownScene::Text;
  // Box has no picture to compare with; it is what remains when only colours 0, 7 and 8 are seen.
  // Testing it last keeps a picture made of just these colours from being taken for it.
  const bool greys =
      std::all_of(colours.begin(), colours.end(), [](int c) { return c == 0 || c == 7 || c == 8; });
  return greys ? ShownScene::Box : ShownScene::Other;
}

std::vector<SceneStart> SceneStarts(std::string_view output) {
  std::vector<SceneStart> starts;
  VtermScreen screen(Rows, Columns);
  size_t fed = 0;
  for (size_t end = output.find(RefreshEnd); end != std::string_view::npos;
       end = output.find(RefreshEnd, fed)) {
    // The piece fed includes the end marker, which is 8 bytes long: found at offset 100, it makes
    // `fed` 108, and the next search starts there.
    screen.Feed(output.substr(fed, end + RefreshEnd.size() - fed));
    fed = end + RefreshEnd.size();
    const ShownScene scene = SceneOn(screen);
    // Skipped screens do not end a scene: Guy, Black, Guy gives a single start, while Guy, Skull,
    // Guy gives three.
    if (scene != ShownScene::Other && scene != ShownScene::Black &&
        (starts.empty() || starts.back().scene != scene)) {
      starts.push_back({scene, fed});
    }
  }
  // The end screen is written once more onto the normal screen after the last refresh.
  screen.Feed(output.substr(fed));
  if (SceneOn(screen) == ShownScene::End &&
      (starts.empty() || starts.back().scene != ShownScene::End)) {
    // No refresh marks this screen, so its offset is the end of the output.
    starts.push_back({ShownScene::End, output.size()});
  }
  return starts;
}

std::vector<ShownScene> ScenesShown(std::string_view output) {
  std::vector<ShownScene> scenes;
  for (const SceneStart& start : SceneStarts(output)) scenes.push_back(start.scene);
  return scenes;
}

// Only completed refreshes count: a guy frame whose end marker has not arrived yet is not seen.
bool ShowsTheGuy(std::string_view output) {
  const std::vector<ShownScene> scenes = ScenesShown(output);
  return std::find(scenes.begin(), scenes.end(), ShownScene::Guy) != scenes.end();
}
