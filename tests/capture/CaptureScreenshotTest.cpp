// The screenshots: PSF fonts read with their Unicode tables, the screen at the right moment, and
// a PNG that, decoded again, has the VGA palette colour of known cells in both text modes.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/CaptureRun.h"
#include "capture/CaptureScreenshot.h"
#include "pc/Cp437.h"
#include "sequencer/Demo.h"
#include "simulation/SimulatedBackEnd.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TemporaryDirectory.h"
#include "tools/CaptureFont.h"

namespace {

// A PNG file decoded into 0xRRGGBB pixels.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  std::string error;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

Decoded DecodePng(const std::string& path) {
  Decoded decoded;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    decoded.error = image.message;
    return decoded;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    decoded.error = image.message;
    return decoded;
  }
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    decoded.pixels.push_back((uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2]);
  }
  png_image_free(&image);
  return decoded;
}

// The colours found in one cell's pixels, each once, in order of first appearance.
std::vector<uint32_t> CellColours(const Decoded& image, int16_t row, int16_t column,
                                  int cellHeight) {
  std::vector<uint32_t> colours;
  for (int y = (row - 1) * cellHeight; y < row * cellHeight; ++y) {
    for (int x = (column - 1) * 8; x < column * 8; ++x) {
      if (std::find(colours.begin(), colours.end(), image.At(x, y)) == colours.end()) {
        colours.push_back(image.At(x, y));
      }
    }
  }
  return colours;
}

// A small PSF1 font made by hand: `glyphs` glyphs of `height` rows, glyph g filled with byte g,
// and a Unicode table given as each glyph's list of 16-bit code units (0xFFFF added at the end).
std::string MakePsf(uint8_t mode, uint8_t height, int glyphs,
                    const std::vector<std::vector<uint16_t>>& table) {
  std::string bytes{'\x36', '\x04', static_cast<char>(mode), static_cast<char>(height)};
  for (int g = 0; g < glyphs; ++g) {
    bytes.append(height, static_cast<char>(g));
  }
  for (int g = 0; g < static_cast<int>(table.size()); ++g) {
    for (uint16_t code : table[static_cast<size_t>(g)]) {
      bytes += static_cast<char>(code & 0xFF);
      bytes += static_cast<char>(code >> 8);
    }
    bytes += "\xFF\xFF";
  }
  return bytes;
}

TEST(CaptureFontTest, ReadsPsfFontsAndTheirUnicodeTables) {
  std::vector<std::vector<uint16_t>> table(256);
  table[65] = {'A', 0x0391};               // Latin A and Greek Alpha share a glyph
  table[66] = {'B', 0xFFFE, 'B', 0x0301};  // a combining sequence is not a code point of its own
  table[67] = {'A', 'C'};                  // a later glyph does not take 'A' over
  table[200] = {0x2588};
  table[201] = {0xFFFD};
  const PsfLoad load = ParsePsfFont(MakePsf(0x02, 2, 256, table));
  ASSERT_TRUE(load.font.has_value()) << load.error;
  const PsfFont& font = *load.font;
  EXPECT_EQ(font.height, 2);
  EXPECT_EQ(font.glyphCount, 256);
  const std::vector<std::pair<char32_t, int16_t>> found{
      {U'A', 65}, {U'\u0391', 65}, {U'B', 66}, {U'C', 67}, {U'\u2588', 200}};
  for (const auto& [code, glyph] : found) {
    ASSERT_TRUE(font.glyphOf.count(code)) << uint32_t(code);
    EXPECT_EQ(font.glyphOf.at(code), glyph) << uint32_t(code);
  }
  EXPECT_FALSE(font.glyphOf.count(U'\u0301'));
  EXPECT_EQ(GlyphForCp437(font, 'A'), 65);
  EXPECT_EQ(GlyphForCp437(font, FullBlockCharacter), 200);
  EXPECT_EQ(GlyphForCp437(font, 'Z'), 201)
      << "a character the font lacks shows as the replacement glyph";
  EXPECT_EQ(GlyphRow(font, 200, 1), 200);

  // Without a table the font is taken to be in the PC's own order; 512 glyphs with bit 0.
  const PsfLoad plain = ParsePsfFont(MakePsf(0x01, 3, 512, {}));
  ASSERT_TRUE(plain.font.has_value()) << plain.error;
  EXPECT_EQ(plain.font->glyphCount, 512);
  EXPECT_EQ(GlyphForCp437(*plain.font, 0xDB), 0xDB);
  EXPECT_EQ(GlyphRow(*plain.font, 0xDB, 2), 0xDB);
}

TEST(CaptureFontTest, BrokenFontsAreRefused) {
  std::vector<std::vector<uint16_t>> fullTable(256, std::vector<uint16_t>{'x'});
  const std::string good = MakePsf(0x02, 4, 256, fullTable);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", "not a PSF1 font"},
      {"\x72\xb5\x4a\x86", "not a PSF1 font"},  // a PSF2 font's magic
      {std::string("\x36\x04\x00\x00", 4), "no height"},
      {good.substr(0, 4 + 256 * 4 - 1), "ends inside its glyphs"},
      {good.substr(0, good.size() - 1), "ends inside its Unicode table"},
  };
  for (const auto& [bytes, message] : cases) {
    const PsfLoad load = ParsePsfFont(bytes);
    EXPECT_FALSE(load.font.has_value()) << message;
    EXPECT_NE(load.error.find(message), std::string::npos) << load.error;
  }
  const PsfLoad missing = LoadPsfFont("/nonexistent/font.psf.gz");
  EXPECT_FALSE(missing.font.has_value());
  EXPECT_EQ(missing.error, "cannot open the font /nonexistent/font.psf.gz");
}

TEST(CaptureFontTest, TheScreenFontsShowThePcCharacters) {
  // The few characters that no installed 8-pixel VGA font has: the peseta sign, the reversed not
  // sign, infinity, intersection and identity.
  const std::vector<int> lackingIn8{158, 169, 236, 239, 240};
  for (const int16_t height : {int16_t{8}, int16_t{16}}) {
    const PsfLoad load = LoadScreenFont(height);
    ASSERT_TRUE(load.font.has_value()) << load.error;
    const PsfFont& font = *load.font;
    ASSERT_EQ(font.height, height);
    for (int byte = 1; byte < 256; ++byte) {
      if (byte == 16 || byte == 17) {
        continue;
      }
      const char32_t code = Cp437ToUnicode(static_cast<uint8_t>(byte));
      const bool lacking =
          height == 8 && std::count(lackingIn8.begin(), lackingIn8.end(), byte) != 0;
      EXPECT_EQ(font.glyphOf.count(code) != 0, !lacking)
          << height << "-pixel font, character " << byte;
    }
    // The pointers 16 and 17 show as the plain triangles, which the fonts have.
    EXPECT_EQ(GlyphForCp437(font, 16), font.glyphOf.at(U'\u25B6'));
    EXPECT_EQ(GlyphForCp437(font, 17), font.glyphOf.at(U'\u25C0'));
    if (height == 8) {
      EXPECT_EQ(GlyphForCp437(font, 236), font.glyphOf.at(U'\uFFFD'));
    }
    // The block characters that the pictures are made of, row by row: full, lower half, left
    // half, right half, upper half, and the blank. As in the VGA's own 16-row font, the upper
    // half block leaves its eighth row blank.
    const int16_t upperRows = height == 16 ? 7 : 4;
    const std::vector<std::pair<uint8_t, std::string>> blocks{
        {219, std::string(height, '\xFF')},
        {220, std::string(height / 2, '\0') + std::string(height / 2, '\xFF')},
        {221, std::string(height, '\xF0')},
        {222, std::string(height, '\x0F')},
        {223, std::string(upperRows, '\xFF') + std::string(height - upperRows, '\0')},
        {32, std::string(height, '\0')},
    };
    for (const auto& [character, rows] : blocks) {
      std::string drawn;
      for (int16_t row = 0; row < height; ++row) {
        drawn += static_cast<char>(GlyphRow(font, GlyphForCp437(font, character), row));
      }
      EXPECT_EQ(drawn, rows) << height << "-pixel font, character " << int(character);
    }
  }
}

TEST(CaptureFontTest, ASupplementAddsOnlyWhatTheBaseLacks) {
  std::vector<std::vector<uint16_t>> baseTable(256);
  baseTable[1] = {'A'};
  std::vector<std::vector<uint16_t>> extraTable(256);
  extraTable[7] = {'A'};
  extraTable[9] = {0x2580};
  extraTable[10] = {0x4E00};  // not a PC character: not taken over
  const PsfFont base = *ParsePsfFont(MakePsf(0x02, 2, 256, baseTable)).font;
  const PsfFont extra = *ParsePsfFont(MakePsf(0x02, 2, 256, extraTable)).font;
  const PsfFont merged = SupplementFont(base, extra);
  EXPECT_EQ(merged.glyphCount, 257);
  EXPECT_EQ(GlyphForCp437(merged, 'A'), 1);
  EXPECT_EQ(GlyphForCp437(merged, 223), 256);
  EXPECT_EQ(GlyphRow(merged, 256, 0), 9) << "the glyph's rows come from the supplement";
  EXPECT_FALSE(merged.glyphOf.count(U'\u4E00'));
}

TEST(CaptureMomentsTest, EachMomentGetsTheLastRefreshAtOrBeforeIt) {
  TextScreen first{};
  first.cells[0].character = 'a';
  TextScreen second{};
  second.cells[0].character = 'b';
  ScreenMoments taken = StartScreenMoments({2.0, 0.5, 1.0, 1.4, 9.0});
  taken = ObserveRefresh(std::move(taken), 1.0, first);
  taken = ObserveRefresh(std::move(taken), 1.5, second);
  taken = FinishScreenMoments(std::move(taken));
  // 2.0 s, 0.5 s (before any refresh: the opening screen), 1.0 s, 1.4 s, 9.0 s.
  std::string got;
  for (const auto& screen : taken.screens) {
    ASSERT_TRUE(screen.has_value());
    got += static_cast<char>(screen->cells[0].character);
  }
  EXPECT_EQ(got, "b aab");
}

class CaptureScreenshots : public ::testing::Test {
 protected:
  // Draws the screen, writes it and decodes it again.
  Decoded RoundTrip(const TextScreen& screen) const {
    const PsfLoad font = LoadScreenFont(CellHeight(screen));
    EXPECT_TRUE(font.font.has_value()) << font.error;
    const std::optional<Screenshot> shot = DrawScreen(screen, *font.font);
    EXPECT_TRUE(shot.has_value());
    const std::string path = directory_ + "/shot.png";
    EXPECT_EQ(WritePng(path, *shot), "");
    return DecodePng(path);
  }

  const TemporaryDirectory temporary_{"capture-shots"};
  const std::string directory_ = temporary_.Path();
};

void Put(TextScreen& screen, int16_t row, int16_t column, uint8_t character, uint8_t attribute) {
  screen.cells[static_cast<size_t>((row - 1) * ScreenColumns + column - 1)] =
      ScreenCell{character, attribute};
}

TEST_F(CaptureScreenshots, KnownCellsHaveTheirPaletteColours) {
  struct Cell {
    int16_t row;
    int16_t column;
    uint8_t character;
    uint8_t attribute;
    std::vector<uint32_t>
        colours;  // the colours of the cell's pixels, in order of first appearance
  };
  struct Case {
    int16_t rows;
    std::vector<Cell> cells;
  };
  const std::vector<Case> cases{
      {NormalRows,
       {
           {1, 1, 219, 0x04, {0xAA0000}},            // a full block is all foreground
           {1, 2, ' ', 0x70, {0xAAAAAA}},            // a blank is all background
           {1, 3, 'A', 0x1E, {0x0000AA, 0xFFFF55}},  // yellow on blue, the glyph's top row blank
           {1, 4, 219, 0x06, {0xAA5500}},            // brown, not dark yellow
           {2, 1, 'A', 0xF9, {0xAAAAAA, 0x5555FF}},  // blink: background 7 from bits 4-6, glyph
                                                     // shown
           {25, 80, 219, 0x0F, {0xFFFFFF}},          // the last cell fills the bottom right corner
           {24, 80, 0, 0x20, {0x00AA00}},            // character 0 shows as a blank
       }},
      {BlockRows,
       {
           {1, 1, 219, 0x0D, {0xFF55FF}},
           {50, 80, 219, 0x0C, {0xFF5555}},
           {49, 80, 219, 0x03, {0x00AAAA}},
           {50, 79, 223, 0x5A, {0x55FF55, 0xAA00AA}},  // upper half block: top in foreground
           {25, 40, 219, 0x08, {0x555555}},
       }},
  };
  for (const Case& c : cases) {
    TextScreen screen{};
    screen.rows = c.rows;
    for (const Cell& cell : c.cells) {
      Put(screen, cell.row, cell.column, cell.character, cell.attribute);
    }
    const Decoded image = RoundTrip(screen);
    ASSERT_EQ(image.error, "");
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 400);
    const int cellHeight = 400 / c.rows;
    for (const Cell& cell : c.cells) {
      EXPECT_EQ(CellColours(image, cell.row, cell.column, cellHeight), cell.colours)
          << c.rows << " rows, row " << cell.row << " column " << cell.column;
    }
    // Everything else is the opening screen's blank, grey on black: black pixels.
    EXPECT_EQ(CellColours(image, 10, 10, cellHeight), std::vector<uint32_t>{0x000000});
  }
}

TEST_F(CaptureScreenshots, TheDemoIsTakenAtTheMomentsAskedFor) {
  ASSERT_EQ(chdir(PicturesDirectory().c_str()), 0);
  const std::vector<double> moments{0.5, 6.2, 39.7};
  std::vector<std::string> arguments;
  for (size_t i = 0; i < moments.size(); ++i) {
    arguments.push_back("--screenshot");
    arguments.push_back(std::to_string(moments[i]) + ":" + directory_ + "/shot" +
                        std::to_string(i) + ".png");
  }
  const CaptureOptions options = *ParseCaptureArguments(arguments).options;
  const CaptureOutcome outcome = RunCapture(options);
  ASSERT_EQ(outcome.error, "");

  static ScreenMoments* taking = nullptr;
  ScreenMoments screens = StartScreenMoments(moments);
  taking = &screens;
  SimulationScript script = CaptureScript(options);
  script.onRefresh = [](double atSeconds, const TextScreen& screen) {
    *taking = ObserveRefresh(std::move(*taking), atSeconds, screen);
  };
  RunSimulated(script, RunDemo);
  taking = nullptr;
  screens = FinishScreenMoments(std::move(screens));

  const std::vector<int16_t> rows{NormalRows, BlockRows, BlockRows};
  for (size_t i = 0; i < moments.size(); ++i) {
    const TextScreen& screen = *screens.screens[i];
    ASSERT_EQ(screen.rows, rows[i]) << moments[i];
    const Decoded image = DecodePng(directory_ + "/shot" + std::to_string(i) + ".png");
    ASSERT_EQ(image.error, "");
    const int cellHeight = 400 / screen.rows;
    int solidCells = 0;
    for (int16_t row = 1; row <= screen.rows; ++row) {
      for (int16_t column = 1; column <= ScreenColumns; ++column) {
        const ScreenCell& cell = CellAt(screen, row, column);
        const bool block = cell.character == FullBlockCharacter;
        if (block || cell.character == BlankCharacter) {
          ++solidCells;
          const uint32_t colour =
              PackedRgb(block ? ForegroundOf(cell.attribute) : BackgroundOf(cell.attribute));
          ASSERT_EQ(CellColours(image, row, column, cellHeight), std::vector<uint32_t>{colour})
              << moments[i] << " s, row " << row << " column " << column;
        }
      }
    }
    EXPECT_GT(solidCells, 1000) << moments[i] << " s";
  }
  // The menu's first letter, grey on black.
  ASSERT_EQ(CellAt(*screens.screens[0], 1, 1).character, 'E');
  EXPECT_EQ(CellColours(DecodePng(directory_ + "/shot0.png"), 1, 1, 16),
            (std::vector<uint32_t>{0x000000, 0xAAAAAA}));
}

// The terminal screenshot at 5 s (the guy, all blocks) shows each VGA cell where its view puts it:
// two equal terminal cells side by side in the wide view, one terminal cell in the full view
// (here centred), and the upper and lower half of one terminal cell in the half-block view.
TEST_F(CaptureScreenshots, TheTerminalIsTakenInEachView) {
  ASSERT_EQ(chdir(PicturesDirectory().c_str()), 0);
  struct Case {
    const char* size;
    const char* view;
    int terminalColumns;
    int terminalRows;
    int columnOffset;
  };
  const Case cases[] = {
      {"160x50", "auto", 160, 50, 0},
      {"100x50", "full", 100, 50, 10},
      {"80x24", "wide", 80, 24, 0},
  };
  for (const Case& c : cases) {
    const std::string vga = directory_ + "/vga.png";
    const std::string shown = directory_ + "/terminal.png";
    const CaptureArguments arguments =
        ParseCaptureArguments({"--size", c.size, "--view", c.view, "--screenshot", "5:" + vga,
                               "--terminal-screenshot", "5:" + shown});
    ASSERT_TRUE(arguments.options.has_value()) << arguments.error;
    ASSERT_EQ(RunCapture(*arguments.options).error, "") << c.size;
    const Decoded screen = DecodePng(vga);
    const Decoded terminal = DecodePng(shown);
    ASSERT_EQ(terminal.error, "");
    ASSERT_EQ(terminal.width, c.terminalColumns * 8) << c.size;
    ASSERT_EQ(terminal.height, c.terminalRows * 16) << c.size;
    const bool wide = c.terminalColumns >= 160;
    const bool half = c.terminalRows < 50;
    int compared = 0;
    for (int16_t row = 1; row <= (half ? 48 : 50); ++row) {
      for (int16_t column = 1; column <= ScreenColumns; ++column) {
        const std::vector<uint32_t> colours = CellColours(screen, row, column, 8);
        if (colours.size() != 1) {
          continue;  // not a solid cell
        }
        ++compared;
        const std::string where =
            std::string(c.size) + ", cell " + std::to_string(row) + "," + std::to_string(column);
        if (wide) {
          for (int16_t side : {0, 1}) {
            ASSERT_EQ(CellColours(terminal, row, static_cast<int16_t>(2 * column - 1 + side), 16),
                      colours)
                << where;
          }
        } else if (half) {
          const int y = (row - 1) * 8 + 4;  // the cell's middle row within its half
          ASSERT_EQ(terminal.At((column - 1) * 8 + 4, y), colours[0]) << where;
        } else {
          ASSERT_EQ(CellColours(terminal, row, static_cast<int16_t>(column + c.columnOffset), 16),
                    colours)
              << where;
        }
      }
    }
    EXPECT_GT(compared, 3500) << c.size;
  }
}

}  // namespace
