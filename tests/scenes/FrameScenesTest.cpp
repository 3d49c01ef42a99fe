// The flip-book scenes on the simulated console: whole cycles, the strict ten-second limit, a
// missing frame stopping the demo where it is due, and a key ending it at the next presentation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "pc/ErrorCode.h"
#include "scenes/FrameScenes.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Simulate.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;

// Every test picture is one flat colour, so a presentation tells which file it showed.
struct TestPicture {
  const char* name;
  uint8_t colour;
};
constexpr TestPicture TestPictures[] = {
    {"gubbe1.raw", 1},  {"gubbe2.raw", 2},  {"gubbe3.raw", 3},  {"skulle1.raw", 4},
    {"skulle2.raw", 5}, {"skulle3.raw", 6}, {"skulle4.raw", 7}, {"text1.raw", 9},
    {"text2.raw", 10},  {"text3.raw", 11},
};

// The colour of a flat screen, or -1 when the cells differ.
int FlatColour(const TextScreen& screen) {
  const uint8_t first = screen.cells[0].attribute;
  for (int16_t k = 0; k < screen.rows * ScreenColumns; ++k) {
    if (screen.cells[static_cast<size_t>(k)].attribute != first) return -1;
  }
  return first;
}

struct Shown {
  int colour = 0;
  int64_t clockReadsBefore = 0;  // ClockSeconds readings taken before this presentation
};

// Records every presentation of a run.
SimulationScript Recording(SimulationScript script, std::vector<Shown>& shown) {
  script.onPresent = [&shown](const TextScreen& screen) {
    shown.push_back({FlatColour(screen), SimulationResult().clockReads});
  };
  return script;
}

std::vector<int> Colours(const std::vector<Shown>& shown) {
  std::vector<int> colours;
  for (const Shown& s : shown) colours.push_back(s.colour);
  return colours;
}

class FrameScenes : public InTemporaryDirectory {
 protected:
  void SetUp() override {
    InTemporaryDirectory::SetUp();
    for (const TestPicture& picture : TestPictures) {
      std::ofstream(directory / picture.name, std::ios::binary)
          << std::string(4000, static_cast<char>(picture.colour));
    }
  }
};

struct SceneCase {
  const char* name;
  void (*scene)();
  std::vector<int> cycle;   // the colours of one cycle's frames
  int32_t pauseHundredths;  // a reading this far after a pause's start ends the pause
  bool preparesBlockScreen;
};

const SceneCase Scenes[] = {
    {"GuyScene", GuyScene, {1, 2, 3}, 55, false},
    {"SkullScene", SkullScene, {4, 5, 6, 7}, 31, false},
    {"TextScene", TextScene, {9, 10, 11}, 55, true},
};

// The readings of one cycle: each pause reads its start and one reading past its length.
void AddCycle(std::vector<int32_t>& readings, const SceneCase& c, int32_t fromHundredths) {
  for (size_t frame = 0; frame < c.cycle.size(); ++frame) {
    const int32_t start = fromHundredths + static_cast<int32_t>(frame) * c.pauseHundredths;
    readings.push_back(start);
    readings.push_back(start + c.pauseHundredths);
  }
}

TEST_F(FrameScenes, ExactlyTenSecondsGoesOnForAWholeCycleAndJustPastTenEnds) {
  for (const SceneCase& c : Scenes) {
    SCOPED_TRACE(c.name);
    constexpr int32_t T0 = 100000;
    SimulationScript script;
    script.clockHundredths.push_back(T0);
    AddCycle(script.clockHundredths, c, T0);
    script.clockHundredths.push_back(T0 + 1000);  // exactly 10 s: another cycle
    AddCycle(script.clockHundredths, c, T0 + 1000);
    script.clockHundredths.push_back(T0 + 1001);  // past 10 s: the scene ends
    std::vector<Shown> shown;
    const SimulationRecord record = Simulate(Recording(script, shown), c.scene);

    EXPECT_FALSE(record.exitStatus.has_value());
    EXPECT_EQ(record.clockReads, static_cast<int64_t>(script.clockHundredths.size()));
    std::vector<Shown> expected;
    if (c.preparesBlockScreen) expected.push_back({0, 0});  // the block screen, before t0
    int64_t reads = 1;                                      // t0
    for (int cycle = 0; cycle < 2; ++cycle) {
      for (const int colour : c.cycle) {
        expected.push_back({colour, reads});
        reads += 2;  // the pause after the frame
      }
      ++reads;  // the scene clock's test
    }
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t k = 0; k < shown.size(); ++k) {
      EXPECT_EQ(shown[k].colour, expected[k].colour) << "presentation " << k;
      EXPECT_EQ(shown[k].clockReadsBefore, expected[k].clockReadsBefore) << "presentation " << k;
    }
  }
}

TEST_F(FrameScenes, ACycleThatOutlastsTenSecondsIsFinishedAndIsTheOnlyOne) {
  for (const SceneCase& c : Scenes) {
    SCOPED_TRACE(c.name);
    constexpr int32_t T0 = 200000;
    SimulationScript script;
    // The first pause alone takes twelve seconds: the clock is still only tested after the
    // cycle's last frame.
    script.clockHundredths = {T0, T0, T0 + 1200};
    AddCycle(script.clockHundredths, c, T0 + 1200);
    script.clockHundredths.resize(script.clockHundredths.size() - 2);
    script.clockHundredths.push_back(T0 + 1300);
    std::vector<Shown> shown;
    const SimulationRecord record = Simulate(Recording(script, shown), c.scene);

    EXPECT_EQ(record.clockReads, static_cast<int64_t>(script.clockHundredths.size()));
    std::vector<int> expected = c.cycle;
    if (c.preparesBlockScreen) expected.insert(expected.begin(), 0);
    EXPECT_EQ(Colours(shown), expected);
  }
}

TEST_F(FrameScenes, AMissingFrameStopsTheSceneWhereItIsDue) {
  fs::remove("skulle3.raw");
  SimulationScript script;
  script.interactive = true;
  script.input = {{30.0, " "}};  // answers "Hit any key" long after the stop
  std::vector<Shown> shown;
  script = Recording(script, shown);
  std::vector<std::string> lastBlockRows;
  int lastBlockColour = -1;
  script.onRefresh = [&](double, const TextScreen& screen) {
    if (screen.rows == BlockRows) {
      lastBlockRows = ScreenRows(screen);
      lastBlockColour = screen.cells[0].attribute;
    }
  };
  const SimulationRecord record = Simulate(script, [] {
    PrepareBlockScreen();
    SkullScene();
  });

  EXPECT_EQ(record.exitStatus, 255);
  EXPECT_EQ(Colours(shown), (std::vector<int>{0, 4, 5}));
  const std::string report = ErrorReport(ErrorCode::FileNotFound);
  ASSERT_EQ(report.rfind("File not found in module ", 0), 0u) << report;
  const auto shows = [&](const std::string& text) {
    return std::any_of(lastBlockRows.begin(), lastBlockRows.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(shows(report));
  EXPECT_TRUE(shows("Hit any key to return to system"));
  EXPECT_EQ(lastBlockColour, 5) << "the report stands over the last frame shown";
  EXPECT_NE(std::find(record.reportLines.begin(), record.reportLines.end(), report),
            record.reportLines.end());
}

void GuyThenSkull() {
  GuyScene();
  SkullScene();
}

TEST_F(FrameScenes, AKeyDuringAPauseEndsTheProgramAtTheNextPresentation) {
  // A first run without keys gives the times at which the frames are shown.
  std::vector<Shown> free;
  const SimulationRecord undisturbed = Simulate(Recording({}, free), GuyThenSkull);
  const std::vector<double> shownAt = EventTimes(undisturbed, ConsoleEventKind::Present);
  ASSERT_EQ(shownAt.size(), free.size());
  size_t guyFrames = 0;
  while (guyFrames < free.size() && free[guyFrames].colour <= 3) ++guyFrames;
  ASSERT_GE(guyFrames, 3u);

  struct KeyCase {
    const char* name;
    size_t after;  // the key comes during the pause after this presentation
  };
  const KeyCase cases[] = {
      {"a pause inside the guy scene", 1},
      {"the guy scene's last pause", guyFrames - 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimulationScript script;
    script.input = {{shownAt[c.after] + 0.2, "x"}};
    std::vector<Shown> shown;
    const SimulationRecord record = Simulate(Recording(script, shown), GuyThenSkull);
    EXPECT_EQ(record.exitStatus, 0);
    ASSERT_EQ(shown.size(), c.after + 2);
    EXPECT_EQ(shown.back().colour, free[c.after + 1].colour);
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream input(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

// The built pictures: each presentation of the guy scene shows one of its files exactly, in
// order, cycle after cycle, and the scene lasts more than ten seconds but less than one cycle
// longer.
TEST(FrameScenesOnTheBuiltPictures, TheGuySceneShowsItsThreeFilesInWholeCycles) {
  const fs::path home = fs::current_path();
  fs::current_path(PicturesDirectory());
  const std::string files[] = {ReadFile("gubbe1.raw"), ReadFile("gubbe2.raw"),
                               ReadFile("gubbe3.raw")};
  std::vector<size_t> shownFiles;
  SimulationScript script;
  script.onPresent = [&](const TextScreen& screen) {
    std::string attributes;
    for (int16_t k = 0; k < CellCount; ++k)
      attributes += static_cast<char>(screen.cells[static_cast<size_t>(k)].attribute);
    shownFiles.push_back(static_cast<size_t>(
        std::find(std::begin(files), std::end(files), attributes) - std::begin(files)));
  };
  double startSeconds = 0;
  double endSeconds = 0;
  const SimulationRecord record = Simulate(script, [&] {
    startSeconds = ClockSeconds();
    GuyScene();
    endSeconds = ClockSeconds();
  });
  fs::current_path(home);

  EXPECT_FALSE(record.exitStatus.has_value());
  ASSERT_EQ(shownFiles.size() % 3, 0u);
  ASSERT_GE(shownFiles.size(), 6u);
  for (size_t k = 0; k < shownFiles.size(); ++k) {
    EXPECT_EQ(shownFiles[k], k % 3) << "presentation " << k;
  }
  const std::vector<double> shownAt = EventTimes(record, ConsoleEventKind::Present);
  const double cycleSeconds = shownAt[3] - shownAt[0];
  EXPECT_GT(endSeconds - startSeconds, 10.0);
  EXPECT_LT(endSeconds - startSeconds, 10.0 + cycleSeconds + 0.1);
  EXPECT_NE(files[0], files[1]);
  EXPECT_NE(files[1], files[2]);
}

}  // namespace
