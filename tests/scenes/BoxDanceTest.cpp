// The box dance on the simulated console: still rectangles as golden pictures, corners that only
// double arithmetic and ties to even get right, the picture rule over many seeded runs, and the
// scene's length on a scripted clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "scenes/BoxDance.h"
#include "tests/support/Simulate.h"

namespace {

// Hundredths of noon, near the simulated clock's own start.
constexpr int32_t Noon = 12 * 3600 * 100;

// The six RandomUnit values that one oscillator takes, one per field, in the order of the fields.
using Draws = BoxOscillatorEntry;

std::vector<float> Script(const std::vector<Draws>& oscillators) {
  std::vector<float> units;
  for (const Draws& d : oscillators) {
    units.insert(units.end(), {d.xPhase, d.yPhase, d.xStep, d.yStep, d.xFreq, d.yFreq});
  }
  return units;
}

// Draws that keep an oscillator's corner still at a column from 40 to 65 and a row from 36 to 45.
Draws StillCorner(int column, int row) {
  constexpr double Freq = 0.999;
  Draws d;
  d.xPhase = static_cast<float>(std::asin((column - 40) / 30.0) / Freq);
  d.yPhase = static_cast<float>(std::acos((row - 25) / 20.0) / Freq);
  d.xFreq = static_cast<float>(Freq);
  d.yFreq = static_cast<float>(Freq);
  return d;
}

struct Rect {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  bool operator==(const Rect&) const = default;
};

Rect Stored(const BoxRectEntry& entry) { return {entry.x1, entry.y1, entry.x2, entry.y2}; }

void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.x1 << "," << r.y1 << ")-(" << r.x2 << "," << r.y2 << ")";
}

// The block screen as the demo has it when the dance starts, then the dance.
void PreparedDance() {
  PrepareBlockScreen();
  BoxDanceScene();
}

// A scene that ends after its first frame: the reading after it is 10.01 s past the start time.
SimulationScript OneFrame(const std::vector<Draws>& oscillators) {
  SimulationScript script;
  script.randomUnits = Script(oscillators);
  script.clockHundredths = {Noon, Noon, Noon + 1001};
  return script;
}

// Rows 36 to 45, columns 39 to 55 of the presented attributes: '.' black, '#' 7, '+' 8.
constexpr int CropTop = 36;
constexpr int CropBottom = 45;
constexpr int CropLeft = 39;
constexpr int CropRight = 55;

std::vector<std::string> Crop(const TextScreen& screen) {
  std::vector<std::string> rows;
  for (int16_t row = CropTop; row <= CropBottom; ++row) {
    std::string text;
    for (int16_t column = CropLeft; column <= CropRight; ++column) {
      const uint8_t attribute = CellAt(screen, row, column).attribute;
      text += attribute == 0 ? '.' : attribute == 7 ? '#' : attribute == 8 ? '+' : '?';
    }
    rows.push_back(text);
  }
  return rows;
}

int LitCellsOutsideCrop(const TextScreen& screen) {
  int lit = 0;
  for (int16_t row = 1; row <= BlockRows; ++row) {
    for (int16_t column = 1; column <= ScreenColumns; ++column) {
      const bool inCrop =
          row >= CropTop && row <= CropBottom && column >= CropLeft && column <= CropRight;
      lit += !inCrop && CellAt(screen, row, column).attribute != 0;
    }
  }
  return lit;
}

struct StillCase {
  const char* name;
  // Corner of oscillator 2k - 1, then of oscillator 2k, for rectangles 1 to 3.
  std::vector<std::pair<int, int>> corners;
  std::vector<std::string> picture;
};

void PrintTo(const StillCase& c, std::ostream* out) { *out << c.name; }

class StillRectangles : public testing::TestWithParam<StillCase> {};

TEST_P(StillRectangles, PresentTheirGoldenPicture) {
  const StillCase& c = GetParam();
  std::vector<Draws> oscillators;
  for (const auto& [column, row] : c.corners) {
    oscillators.push_back(StillCorner(column, row));
  }
  ASSERT_EQ(oscillators.size(), 2u * BoxCount);
  std::vector<TextScreen> frames;
  SimulationScript script = OneFrame(oscillators);
  script.onPresent = [&](const TextScreen& screen) { frames.push_back(screen); };
  const SimulationRecord record = Simulate(script, PreparedDance);
  ASSERT_EQ(frames.size(), 2u);  // the prepared block screen, then the one frame
  EXPECT_EQ(Crop(frames[1]), c.picture);
  EXPECT_EQ(LitCellsOutsideCrop(frames[1]), 0);
  EXPECT_FALSE(record.exitStatus.has_value());
}

// Unused rectangles repeat the first one, which draws nothing new.
INSTANTIATE_TEST_SUITE_P(
    BoxDance, StillRectangles,
    testing::Values(
        StillCase{
            "EqualCornersAreOneCellOfLightGrey",
            {{44, 40}, {44, 40}, {44, 40}, {44, 40}, {44, 40}, {44, 40}},
            {".................", ".................", ".................", ".................",
             ".....#...........", ".................", ".................", ".................",
             ".................", "................."}},
        StillCase{
            "OneColumnWideHasNoInside",
            {{44, 38}, {44, 42}, {44, 38}, {44, 42}, {44, 38}, {44, 42}},
            {".................", ".................", ".....#...........", ".....#...........",
             ".....#...........", ".....#...........", ".....#...........", ".................",
             ".................", "................."}},
        StillCase{
            "ThreeColumnsKeepTheirMiddleLightGrey",
            {{44, 37}, {46, 43}, {44, 37}, {46, 43}, {44, 37}, {46, 43}},
            {".................", ".....###.........", ".....###.........", ".....###.........",
             ".....###.........", ".....###.........", ".....###.........", ".....###.........",
             ".................", "................."}},
        StillCase{
            "ThreeRowsKeepTheirMiddleLightGrey",
            {{42, 38}, {50, 40}, {42, 38}, {50, 40}, {42, 38}, {50, 40}},
            {".................", ".................", "...#########.....", "...#########.....",
             "...#########.....", ".................", ".................", ".................",
             ".................", "................."}},
        StillCase{
            "FourByFourHasATwoByTwoInside",
            {{44, 37}, {47, 40}, {44, 37}, {47, 40}, {44, 37}, {47, 40}},
            {".................", ".....####........", ".....#++#........", ".....#++#........",
             ".....####........", ".................", ".................", ".................",
             ".................", "................."}},
        StillCase{
            "ColumnsCrossingAloneAreExchanged",
            {{50, 37}, {42, 43}, {50, 37}, {42, 43}, {50, 37}, {42, 43}},
            {".................", "...#########.....", "...#+++++++#.....", "...#+++++++#.....",
             "...#+++++++#.....", "...#+++++++#.....", "...#+++++++#.....", "...#########.....",
             ".................", "................."}},
        StillCase{
            "RowsCrossingAloneAreExchanged",
            {{42, 43}, {50, 37}, {42, 43}, {50, 37}, {42, 43}, {50, 37}},
            {".................", "...#########.....", "...#+++++++#.....", "...#+++++++#.....",
             "...#+++++++#.....", "...#+++++++#.....", "...#+++++++#.....", "...#########.....",
             ".................", "................."}},
        StillCase{
            "BothCrossingAreExchanged",
            {{50, 43}, {42, 37}, {50, 43}, {42, 37}, {50, 43}, {42, 37}},
            {".................", "...#########.....", "...#+++++++#.....", "...#+++++++#.....",
             "...#+++++++#.....", "...#+++++++#.....", "...#+++++++#.....", "...#########.....",
             ".................", "................."}},
        // The small rectangle's border inside the big one shows dark grey, and so does the big
        // one's border where the small one's inside covers it, whichever is drawn first.
        StillCase{
            "BorderInAnotherInsideIsDarkWhenDrawnLast",
            {{40, 36}, {50, 45}, {46, 39}, {54, 42}, {40, 36}, {50, 45}},
            {".###########.....", ".#+++++++++#.....", ".#+++++++++#.....", ".#+++++++++#####.",
             ".#+++++++++++++#.", ".#+++++++++++++#.", ".#+++++++++#####.", ".#+++++++++#.....",
             ".#+++++++++#.....", ".###########....."}},
        StillCase{
            "BorderInAnotherInsideIsDarkWhenDrawnFirst",
            {{46, 39}, {54, 42}, {40, 36}, {50, 45}, {46, 39}, {54, 42}},
            {".###########.....", ".#+++++++++#.....", ".#+++++++++#.....", ".#+++++++++#####.",
             ".#+++++++++++++#.", ".#+++++++++++++#.", ".#+++++++++#####.", ".#+++++++++#.....",
             ".#+++++++++#.....", ".###########....."}}),
    [](const testing::TestParamInfo<StillCase>& info) { return std::string(info.param.name); });

// The corner a product rounded to float would give, to show that a case tells the two apart.
int ColumnWithFloatProduct(float phase, float freq) {
  const float product = phase * freq;
  return static_cast<int>(std::nearbyint(40.0 + 30.0 * std::sin(static_cast<double>(product))));
}
int RowWithFloatProduct(float phase, float freq) {
  const float product = phase * freq;
  return static_cast<int>(std::nearbyint(25.0 + 20.0 * std::cos(static_cast<double>(product))));
}
int ColumnAllInFloat(float phase, float freq) {
  return static_cast<int>(std::nearbyint(40.0f + 30.0f * std::sin(phase * freq)));
}
int RowAllInFloat(float phase, float freq) {
  return static_cast<int>(std::nearbyint(25.0f + 20.0f * std::cos(phase * freq)));
}

enum class Axis { Column, Row };

struct PrecisionCase {
  Axis axis;
  float phase;
  float freq;
  int cell;          // the corner in double arithmetic
  int floatProduct;  // the corner with the product rounded to float
  int allFloat;      // the corner with everything in float
};

void PrintTo(const PrecisionCase& c, std::ostream* out) {
  *out << (c.axis == Axis::Column ? "column" : "row") << " of phase " << c.phase << " and factor "
       << c.freq;
}

class CornerArithmetic : public testing::TestWithParam<PrecisionCase> {};

// These phases and factors were found by search: the exact value lies within a millionth of a
// half, so any rounding to float on the way moves it to the other side.
TEST_P(CornerArithmetic, RunsInDoubleFromTheStoredFloats) {
  const PrecisionCase& c = GetParam();
  const bool column = c.axis == Axis::Column;
  ASSERT_EQ(column ? ColumnWithFloatProduct(c.phase, c.freq) : RowWithFloatProduct(c.phase, c.freq),
            c.floatProduct);
  ASSERT_EQ(column ? ColumnAllInFloat(c.phase, c.freq) : RowAllInFloat(c.phase, c.freq),
            c.allFloat);
  ASSERT_TRUE(c.cell != c.floatProduct || c.cell != c.allFloat);

  // Oscillator 1 carries the case; every other corner, and its other axis, stay at (40, 45).
  std::vector<Draws> oscillators(2 * BoxCount);
  if (column) {
    oscillators[0].xPhase = c.phase;
    oscillators[0].xFreq = c.freq;
  } else {
    oscillators[0].yPhase = c.phase;
    oscillators[0].yFreq = c.freq;
  }
  Simulate(OneFrame(oscillators), PreparedDance);
  const Rect expected = column ? Rect{40, 45, c.cell, 45} : Rect{40, c.cell, 40, 45};
  EXPECT_EQ(Stored(BoxRect[1]), expected);
}

INSTANTIATE_TEST_SUITE_P(
    BoxDance, CornerArithmetic,
    testing::Values(PrecisionCase{Axis::Column, 0.721433997f, 0.921084046f, 58, 59, 58},
                    PrecisionCase{Axis::Column, 0.21003294f, 0.877844155f, 45, 46, 46},
                    PrecisionCase{Axis::Column, 0.272246182f, 0.183733895f, 41, 41, 42},
                    PrecisionCase{Axis::Row, 0.906293631f, 0.98827219f, 38, 37, 38},
                    PrecisionCase{Axis::Row, 0.911322474f, 0.42768696f, 43, 44, 44},
                    PrecisionCase{Axis::Row, 0.768541634f, 0.657557666f, 43, 43, 42}));

struct TieCase {
  Axis axis;
  float phase;  // the phase at the frame of the tie
  float freq;
  int frame;   // frames before it, each advancing the phase by 1/16
  double tie;  // the exact value halfway between two cells
  int cell;    // the even neighbour
};

void PrintTo(const TieCase& c, std::ostream* out) {
  *out << (c.axis == Axis::Column ? "column " : "row ") << c.tie << " at frame " << c.frame;
}

class CornerTies : public testing::TestWithParam<TieCase> {};

// Exact halves are rare: these were found by search, some at later frames, where the phase has
// grown by steps of 1/16 that float adds exactly.
TEST_P(CornerTies, GoToTheEvenCell) {
  const TieCase& c = GetParam();
  constexpr float Step = 0.0625f;  // the step that a draw of 0.625 gives
  const float start = static_cast<float>(static_cast<double>(c.phase) - c.frame * 0.0625);
  float phase = start;
  for (int frame = 0; frame < c.frame; ++frame) {
    phase = static_cast<float>(static_cast<double>(phase) + Step);
  }
  ASSERT_EQ(phase, c.phase);
  const double angle = static_cast<double>(c.phase) * c.freq;
  const bool column = c.axis == Axis::Column;
  ASSERT_EQ(column ? 40.0 + 30.0 * std::sin(angle) : 25.0 + 20.0 * std::cos(angle), c.tie);

  std::vector<Draws> oscillators(2 * BoxCount);
  if (column) {
    oscillators[0] = Draws{start, 0, 0.625f, 0, c.freq, 0};
  } else {
    oscillators[0] = Draws{0, start, 0, 0.625f, 0, c.freq};
  }
  SimulationScript script;
  script.randomUnits = Script(oscillators);
  int presentations = 0;
  Rect atTie;
  script.onPresent = [&](const TextScreen&) {
    if (presentations++ == c.frame + 1) {  // the first presentation is the prepared screen
      atTie = Stored(BoxRect[1]);
    }
  };
  Simulate(script, PreparedDance);
  ASSERT_GT(presentations, c.frame + 1);
  const Rect expected = column ? Rect{40, 45, c.cell, 45} : Rect{40, c.cell, 40, 45};
  EXPECT_EQ(atTie, expected);
}

INSTANTIATE_TEST_SUITE_P(
    BoxDance, CornerTies,
    testing::Values(TieCase{Axis::Row, 0.876857698f, 0.2555435f, 0, 44.5, 44},
                    TieCase{Axis::Column, 1.24800551f, 0.929209411f, 4, 67.5, 68},
                    TieCase{Axis::Column, 2.65672374f, 0.822810948f, 27, 64.5, 64},
                    TieCase{Axis::Row, 3.07034779f, 0.950223744f, 34, 5.5, 6}));

// An oscillator as the rules make it from its draws, and its corner and advance, written out
// afresh so that the picture of every frame can be foretold.
BoxOscillatorEntry Made(const Draws& d) {
  const auto unit = [](float r) {
    return static_cast<float>(static_cast<double>(r) * 10.0 / 10.0);
  };
  const auto step = [](float r) {
    return static_cast<float>(static_cast<double>(r) * 10.0 / 100.0);
  };
  return {unit(d.xPhase), unit(d.yPhase), step(d.xStep),
          step(d.yStep),  unit(d.xFreq),  unit(d.yFreq)};
}

std::pair<int, int> Corner(const BoxOscillatorEntry& o) {
  const double column =
      40.0 + 30.0 * std::sin(static_cast<double>(o.xPhase) * static_cast<double>(o.xFreq));
  const double row =
      25.0 + 20.0 * std::cos(static_cast<double>(o.yPhase) * static_cast<double>(o.yFreq));
  return {static_cast<int>(std::nearbyint(column)), static_cast<int>(std::nearbyint(row))};
}

bool SameOscillator(const BoxOscillatorEntry& a, const BoxOscillatorEntry& b) {
  return a.xPhase == b.xPhase && a.yPhase == b.yPhase && a.xStep == b.xStep && a.yStep == b.yStep &&
         a.xFreq == b.xFreq && a.yFreq == b.yFreq;
}

// Dark grey inside any filled inside, else light grey inside any rectangle, else black.
uint8_t ExpectedCell(const std::vector<Rect>& rects, int column, int row) {
  bool inRect = false;
  for (const Rect& r : rects) {
    const bool hasInside = r.x2 - r.x1 >= 3 && r.y2 - r.y1 >= 3;
    if (hasInside && column > r.x1 && column < r.x2 && row > r.y1 && row < r.y2) {
      return 8;
    }
    inRect = inRect || (column >= r.x1 && column <= r.x2 && row >= r.y1 && row <= r.y2);
  }
  return inRect ? 7 : 0;
}

TEST(BoxDance, EveryPresentedFrameFollowsThePictureRule) {
  std::mt19937 generator(20240611);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  int framesChecked = 0;
  int thinRectangles = 0;  // three columns or three rows: no inside
  int crossedCorners = 0;  // corners that needed an exchange
  for (int run = 0; run < 12; ++run) {
    std::vector<Draws> draws(2 * BoxCount);
    for (Draws& d : draws) {
      d = Draws{unit(generator), unit(generator), unit(generator),
                unit(generator), unit(generator), unit(generator)};
    }
    std::vector<BoxOscillatorEntry> model;
    for (const Draws& d : draws) {
      model.push_back(Made(d));
    }
    SimulationScript script;
    script.randomUnits = Script(draws);
    int presentation = 0;
    bool failed = false;
    script.onPresent = [&](const TextScreen& screen) {
      if (presentation++ == 0 || failed) {
        return;
      }
      std::vector<Rect> rects;
      for (int k = 0; k < BoxCount; ++k) {
        const auto [xa, ya] = Corner(model[2 * k]);
        const auto [xb, yb] = Corner(model[2 * k + 1]);
        crossedCorners += (xa > xb) + (ya > yb);
        rects.push_back({std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)});
        thinRectangles +=
            rects.back().x2 - rects.back().x1 == 2 || rects.back().y2 - rects.back().y1 == 2;
      }
      for (BoxOscillatorEntry& o : model) {
        o.xPhase = static_cast<float>(static_cast<double>(o.xPhase) + o.xStep);
        o.yPhase = static_cast<float>(static_cast<double>(o.yPhase) + o.yStep);
      }
      for (int i = 1; i <= 2 * BoxCount && !failed; ++i) {
        failed = !SameOscillator(BoxOscillator[i], model[i - 1]);
        EXPECT_FALSE(failed) << "run " << run << ", frame " << presentation - 1 << ": oscillator "
                             << i;
      }
      for (int16_t row = 1; row <= BlockRows && !failed; ++row) {
        for (int16_t column = 1; column <= ScreenColumns && !failed; ++column) {
          const int shown = CellAt(screen, row, column).attribute;
          const int expected = ExpectedCell(rects, column, row);
          failed = shown != expected;
          EXPECT_EQ(shown, expected) << "run " << run << ", frame " << presentation - 1 << ", row "
                                     << row << ", column " << column;
        }
      }
      ++framesChecked;
    };
    Simulate(script, PreparedDance);
  }
  // The runs have to reach the cases that the rule is about.
  EXPECT_GT(framesChecked, 12 * 600);
  EXPECT_GT(thinRectangles, 0);
  EXPECT_GT(crossedCorners, 0);
}

TEST(BoxDance, AnOscillatorWithoutStepsKeepsItsCorner) {
  std::vector<Draws> oscillators(2 * BoxCount, Draws{0.3f, 0.6f, 0.9f, 0.7f, 0.8f, 0.5f});
  oscillators[2] = StillCorner(52, 39);  // oscillator 3: the first corner of rectangle 2
  SimulationScript script;
  script.randomUnits = Script(oscillators);
  const BoxOscillatorEntry still = Made(oscillators[2]);
  int frames = 0;
  int moves = 0;  // frames in which the other corner of rectangle 2 has moved
  Rect first;
  script.onPresent = [&](const TextScreen&) {
    if (frames++ == 0) {
      return;
    }
    const Rect r = Stored(BoxRect[2]);
    EXPECT_TRUE(r.x1 == 52 || r.x2 == 52) << "frame " << frames - 1;
    EXPECT_TRUE(r.y1 == 39 || r.y2 == 39) << "frame " << frames - 1;
    EXPECT_TRUE(SameOscillator(BoxOscillator[3], still)) << "frame " << frames - 1;
    if (frames == 2) {
      first = r;
    }
    moves += !(r == first);
  };
  Simulate(script, PreparedDance);
  EXPECT_GT(frames, 600);
  EXPECT_GT(moves, 0);
}

TEST(BoxDance, EachStartDrawsItsTablesAfresh) {
  const std::vector<Draws> firstDraws(2 * BoxCount, StillCorner(60, 37));
  const std::vector<Draws> secondDraws(2 * BoxCount, StillCorner(45, 44));
  Simulate(OneFrame(firstDraws), PreparedDance);
  ASSERT_EQ(Stored(BoxRect[3]), (Rect{60, 37, 60, 37}));
  Simulate(OneFrame(secondDraws), PreparedDance);
  EXPECT_EQ(Stored(BoxRect[3]), (Rect{45, 44, 45, 44}));
  EXPECT_TRUE(SameOscillator(BoxOscillator[6], Made(secondDraws[5])));
}

struct LengthCase {
  const char* name;
  std::vector<int32_t> clockHundredths;  // the seed reading, the start time, one after each frame
  int frames;
};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.name; }

class SceneLength : public testing::TestWithParam<LengthCase> {};

TEST_P(SceneLength, EndsAfterTheFirstFrameStrictlyPastTenSeconds) {
  const LengthCase& c = GetParam();
  SimulationScript script;
  script.clockHundredths = c.clockHundredths;
  const SimulationRecord record = Simulate(script, PreparedDance);
  EXPECT_EQ(record.presentations, 1 + c.frames);
  EXPECT_EQ(record.clockReads, static_cast<int64_t>(c.clockHundredths.size()));
  EXPECT_FALSE(record.exitStatus.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    BoxDance, SceneLength,
    testing::Values(
        LengthCase{"FirstFrameAlreadyPastTen", {Noon, Noon, Noon + 1001}, 1},
        LengthCase{"ExactlyTenGoesOn", {Noon, Noon, Noon + 500, Noon + 1000, Noon + 1001}, 3},
        // Counted from the seed reading, the first frame would already end the scene.
        LengthCase{"TheStartIsTheSecondReading", {Noon, Noon + 500, Noon + 1001, Noon + 1502}, 2}),
    [](const testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST(BoxDance, RunsAtTheDisplayRateForJustOverTenSeconds) {
  const SimulationRecord record = Simulate(SimulationScript{}, PreparedDance);
  const std::vector<double> presented = EventTimes(record, ConsoleEventKind::Present);
  ASSERT_GT(presented.size(), 2u);
  // The first presentation is the prepared screen; the dance's frames follow one per refresh.
  const double sceneSeconds = presented.back() - presented[1];
  const double framesPerSecond = static_cast<double>(presented.size() - 2) / sceneSeconds;
  EXPECT_NEAR(framesPerSecond, 70.0, 0.5);
  EXPECT_GT(sceneSeconds, 10.0 - 2.0 / 70.0);
  EXPECT_LT(sceneSeconds, 10.0 + 1.0 / 18.2 + 2.0 / 70.0);
}

TEST(BoxDance, AKeyEndsTheProgramAtTheNextFrame) {
  SimulationScript script;
  script.input = {{2.0, "x"}};
  const SimulationRecord record = Simulate(script, PreparedDance);
  ASSERT_TRUE(record.exitStatus.has_value());
  EXPECT_EQ(*record.exitStatus, 0);
  const std::vector<double> presented = EventTimes(record, ConsoleEventKind::Present);
  ASSERT_FALSE(presented.empty());
  EXPECT_GE(presented.back(), 2.0);
  EXPECT_LT(presented.back(), 2.0 + 1.0 / 70.0 + 0.001);
}

}  // namespace
