// The two three-frame loops as their sources hold them: every frame of the lettering shows the
// title and the group's name in block letters with a black ring round every letter that no rain
// crosses, and the frames differ only a little; the juggler's frames differ only where the balls
// and hands go. The sources are read through the picture compiler's own parser.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tools/PictureSource.h"

namespace {

using Frame = std::vector<uint8_t>;

constexpr int16_t CellCount = PictureColumns * PictureRows;

Frame ReadFrame(const std::string& name) {
  const std::string path = std::string(QUIET_RAIN_SOURCE_DIR) + "/pictures/" + name;
  std::ifstream input(path, std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
  CompiledPicture picture = CompilePicture(source);
  EXPECT_FALSE(picture.fault.has_value())
      << (picture.fault ? DescribeFault(path, *picture.fault) : "");
  picture.cells.resize(static_cast<size_t>(CellCount));
  return picture.cells;
}

std::array<Frame, 3> ReadLoop(const std::string& stem) {
  return {ReadFrame(stem + "1.txt"), ReadFrame(stem + "2.txt"), ReadFrame(stem + "3.txt")};
}

char At(const Frame& frame, int16_t column, int16_t row) {
  return PictureLegend[frame[static_cast<size_t>(row * PictureColumns + column)]];
}

int16_t DifferingCells(const Frame& a, const Frame& b) {
  int16_t count = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    count = static_cast<int16_t>(count + (a[k] != b[k] ? 1 : 0));
  }
  return count;
}

// The colours the rain is drawn in.
bool IsRain(char cell) { return cell == 'b' || cell == 'B' || cell == 'K'; }

struct LetterLine {
  std::string_view text;
  int16_t top;                         // row from 0
  int16_t left;                        // column from 0
  std::vector<std::string_view> mask;  // '#' a letter cell
};

// How the names must read: the title in the small face, the group in the large one.
const std::vector<LetterLine>& Lettering() {
  static const std::vector<LetterLine> lines = {
      {"FORTY TICKS",
       2,
       5,
       {"####  ##  ###  ### # #    ### ###  ### #  #  ###",
        "#    #  # #  #  #  # #     #   #  #    # #  #   ",
        "###  #  # ###   #   #      #   #  #    ##    ## ",
        "#    #  # # #   #   #      #   #  #    # #     #",
        "#     ##  #  #  #   #      #  ###  ### #  # ### "}},
      {"OF QUIET RAIN",
       9,
       8,
       {" ##  ####     ##  #  # ### #### ###    ###   ##  ### #  #",
        "#  # #       #  # #  #  #  #     #     #  # #  #  #  ## #",
        "#  # ###     #  # #  #  #  ###   #     ###  ####  #  # ##",
        "#  # #       # #  #  #  #  #     #     # #  #  #  #  #  #",
        " ##  #        # #  ##  ### ####  #     #  # #  # ### #  #"}},
      {"VORTALUNE",
       18,
       5,
       {"##  ##   ####   #####   ######   ####   ##      ##  ##  ##  ##  ######",
        "##  ##  ##  ##  ##  ##    ##    ##  ##  ##      ##  ##  ### ##  ##    ",
        "##  ##  ##  ##  ##  ##    ##    ##  ##  ##      ##  ##  ######  ##    ",
        "##  ##  ##  ##  #####     ##    ######  ##      ##  ##  ## ###  ##### ",
        " ####   ##  ##  ## ##     ##    ##  ##  ##      ##  ##  ##  ##  ##    ",
        " ####   ##  ##  ##  ##    ##    ##  ##  ##      ##  ##  ##  ##  ##    ",
        "  ##     ####   ##  ##    ##    ##  ##  ######   ####   ##  ##  ######"}},
  };
  return lines;
}

bool IsLetter(const LetterLine& line, int16_t column, int16_t row) {
  const int dy = row - line.top;
  const int dx = column - line.left;
  return dy >= 0 && dy < static_cast<int>(line.mask.size()) && dx >= 0 &&
         dx < static_cast<int>(line.mask[0].size()) &&
         line.mask[static_cast<size_t>(dy)][static_cast<size_t>(dx)] == '#';
}

bool TouchesLetter(const LetterLine& line, int16_t column, int16_t row) {
  for (int16_t dy = -1; dy <= 1; ++dy) {
    for (int16_t dx = -1; dx <= 1; ++dx) {
      if (IsLetter(line, static_cast<int16_t>(column + dx), static_cast<int16_t>(row + dy))) {
        return true;
      }
    }
  }
  return false;
}

// Within each line's box and the ring of cells round it: a letter cell shows a colour of its
// own, never black nor a rain colour, and every other cell next to a letter is black, so the
// letters have exactly the mask's shape and no rain touches them.
void ExpectLettering(const Frame& frame, const LetterLine& line, int frameNumber) {
  int16_t wrong = 0;
  const auto rows = static_cast<int16_t>(line.mask.size());
  const auto columns = static_cast<int16_t>(line.mask[0].size());
  for (int16_t row = static_cast<int16_t>(line.top - 1); row <= line.top + rows; ++row) {
    for (int16_t column = static_cast<int16_t>(line.left - 1); column <= line.left + columns;
         ++column) {
      const char cell = At(frame, column, row);
      const bool good = IsLetter(line, column, row)        ? cell != '.' && !IsRain(cell)
                        : TouchesLetter(line, column, row) ? cell == '.'
                                                           : true;
      if (!good && ++wrong <= 3) {
        ADD_FAILURE() << "text" << frameNumber << " \"" << line.text << "\": cell '" << cell
                      << "' at row " << row + 1 << ", column " << column + 1;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "text" << frameNumber << " \"" << line.text << "\"";
}

TEST(PictureMotion, EveryLetteringFrameHoldsBothNamesWithTheRainApart) {
  const std::array<Frame, 3> frames = ReadLoop("text");
  for (size_t k = 0; k < frames.size(); ++k) {
    for (const LetterLine& line : Lettering()) {
      ExpectLettering(frames[k], line, static_cast<int>(k + 1));
    }
    int16_t rain = 0;
    for (int16_t row = 0; row < 28; ++row) {
      for (int16_t column = 0; column < PictureColumns; ++column) {
        rain = static_cast<int16_t>(rain + (At(frames[k], column, row) == 'B' ? 1 : 0));
      }
    }
    EXPECT_GE(rain, 20) << "text" << k + 1 << " has hardly any rain in the sky";
  }
}

// A quarter of the screen changing every half second reads as a new card; what moves is the rain
// and the water.
TEST(PictureMotion, LetteringFramesDifferInAtMostFifteenPercentOfTheirCells) {
  const std::array<Frame, 3> frames = ReadLoop("text");
  for (const auto& [a, b] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
    const int16_t differing =
        DifferingCells(frames[static_cast<size_t>(a)], frames[static_cast<size_t>(b)]);
    EXPECT_GT(differing, 0) << "text" << a + 1 << " and text" << b + 1 << " are the same";
    EXPECT_LE(differing, CellCount * 15 / 100) << "text" << a + 1 << " and text" << b + 1;
  }
}

// The juggler: the frames differ in at most a tenth of the cells, all of them above the floor,
// between the curtains and off his face, where the balls fly and the hands move, and each of them
// is a ball, a hand or the stage behind them, in both frames; the curtains, the floor, his face
// and the red of his shirt stand still.
TEST(PictureMotion, JugglerFramesDifferOnlyWhereTheBallsAndHandsGo) {
  const std::array<Frame, 3> frames = ReadLoop("gubbe");
  const std::string_view moving = "MmWYyb.";
  for (const auto& [a, b] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
    const Frame& first = frames[static_cast<size_t>(a)];
    const Frame& second = frames[static_cast<size_t>(b)];
    const int16_t differing = DifferingCells(first, second);
    EXPECT_GT(differing, 0) << "gubbe" << a + 1 << " and gubbe" << b + 1 << " are the same";
    EXPECT_LE(differing, CellCount / 10) << "gubbe" << a + 1 << " and gubbe" << b + 1;
    int16_t astray = 0;
    for (int16_t row = 0; row < PictureRows; ++row) {
      for (int16_t column = 0; column < PictureColumns; ++column) {
        const char was = At(first, column, row);
        const char is = At(second, column, row);
        const bool onFace = row >= 15 && row <= 23 && column >= 36 && column <= 46;
        const bool inArea = row >= 8 && row <= 34 && column >= 18 && column <= 61 && !onFace;
        if (was != is && (!inArea || moving.find(was) == std::string_view::npos ||
                          moving.find(is) == std::string_view::npos)) {
          if (++astray <= 3) {
            ADD_FAILURE() << "gubbe" << a + 1 << " '" << was << "', gubbe" << b + 1 << " '" << is
                          << "' at row " << row + 1 << ", column " << column + 1;
          }
        }
      }
    }
    EXPECT_EQ(astray, 0);
  }
}

}  // namespace
