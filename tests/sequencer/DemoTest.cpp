// Whole runs of the demo on the simulated console, in the built pictures: the order of the
// scenes and their lengths, and the keys that end or shorten a run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "console/Console.h"
#include "sequencer/Demo.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Simulate.h"

namespace {

// What a refresh shows, told from the screen alone.
enum class Shown { Menu, Black, Guy, Box, Skull, Credits, Text, End, Other };

const char* NameOf(Shown shown) {
  static const std::map<Shown, const char*> names{
      {Shown::Menu, "menu"}, {Shown::Black, "black"}, {Shown::Guy, "guy"},
      {Shown::Box, "box"},   {Shown::Skull, "skull"}, {Shown::Credits, "credits"},
      {Shown::Text, "text"}, {Shown::End, "end"},     {Shown::Other, "other"}};
  return names.at(shown);
}

using Picture = std::array<uint8_t, 4000>;

Picture ReadPicture(const std::string& name) {
  std::ifstream file(PicturesDirectory() + "/" + name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Picture picture{};
  EXPECT_EQ(bytes.size(), picture.size()) << name;
  std::copy_n(bytes.begin(), std::min(bytes.size(), picture.size()), picture.begin());
  return picture;
}

struct Pictures {
  std::vector<Picture> guy;
  std::vector<Picture> skull;
  std::vector<Picture> text;
};

const Pictures& BuiltPictures() {
  static const Pictures pictures{
      {ReadPicture("gubbe1.raw"), ReadPicture("gubbe2.raw"), ReadPicture("gubbe3.raw")},
      {ReadPicture("skulle1.raw"), ReadPicture("skulle2.raw"), ReadPicture("skulle3.raw"),
       ReadPicture("skulle4.raw")},
      {ReadPicture("text1.raw"), ReadPicture("text2.raw"), ReadPicture("text3.raw")}};
  return pictures;
}

bool ShowsOneOf(const Picture& shown, const std::vector<Picture>& pictures) {
  return std::find(pictures.begin(), pictures.end(), shown) != pictures.end();
}

Shown Classify(const TextScreen& screen) {
  const std::vector<std::string> rows = ScreenRows(screen);
  if (screen.rows == NormalRows) {
    if (rows[0] == "Enter your choise:") {
      return Shown::Menu;
    }
    if (rows[0].rfind("You have been experiencing", 0) == 0) {
      return Shown::End;
    }
    return Shown::Other;
  }
  Picture attributes{};
  bool allBlocks = true;
  bool onlyGreys = true;
  bool allBlack = true;
  for (size_t i = 0; i < attributes.size(); ++i) {
    attributes[i] = screen.cells[i].attribute;
    allBlocks = allBlocks && screen.cells[i].character == FullBlockCharacter;
    onlyGreys = onlyGreys && (attributes[i] == 0 || attributes[i] == 7 || attributes[i] == 8);
    allBlack = allBlack && attributes[i] == 0;
  }
  if (!allBlocks) {
    return Shown::Credits;
  }
  if (allBlack) {
    return Shown::Black;
  }
  if (ShowsOneOf(attributes, BuiltPictures().guy)) {
    return Shown::Guy;
  }
  if (ShowsOneOf(attributes, BuiltPictures().skull)) {
    return Shown::Skull;
  }
  if (ShowsOneOf(attributes, BuiltPictures().text)) {
    return Shown::Text;
  }
  return onlyGreys ? Shown::Box : Shown::Other;
}

struct Stretch {
  Shown shown;
  double fromSeconds;
  double toSeconds;  // the time of the next stretch's first refresh
};

struct DemoRun {
  SimulationRecord record;
  std::vector<Stretch> stretches;
  double endSeconds = 0;
};

class InPictures : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(previous.data(), previous.size()), previous.data());
    ASSERT_EQ(chdir(PicturesDirectory().c_str()), 0) << PicturesDirectory();
  }
  void TearDown() override { ASSERT_EQ(chdir(previous.data()), 0); }

  static DemoRun RunDemoWith(
      std::vector<SimulatedInput> input, void (*routine)() = [] { RunDemo(); }) {
    DemoRun run;
    SimulationScript script;
    script.input = std::move(input);
    script.onRefresh = [&](double atSeconds, const TextScreen& screen) {
      const Shown shown = Classify(screen);
      if (run.stretches.empty() || run.stretches.back().shown != shown) {
        if (!run.stretches.empty()) {
          run.stretches.back().toSeconds = atSeconds;
        }
        run.stretches.push_back({shown, atSeconds, atSeconds});
      }
    };
    run.record = RunSimulated(script, routine);
    run.endSeconds = SimulatedSeconds();
    if (!run.stretches.empty()) {
      run.stretches.back().toSeconds = run.endSeconds;
    }
    return run;
  }

  static std::vector<std::string> Names(const DemoRun& run) {
    std::vector<std::string> names;
    for (const Stretch& stretch : run.stretches) {
      names.emplace_back(NameOf(stretch.shown));
    }
    return names;
  }

  static const Stretch& Find(const DemoRun& run, Shown shown) {
    for (const Stretch& stretch : run.stretches) {
      if (stretch.shown == shown) {
        return stretch;
      }
    }
    ADD_FAILURE() << NameOf(shown) << " never shown";
    // The run may have shown nothing at all: the failure goes on with a stretch of no length.
    static const Stretch never{Shown::Other, 0, 0};
    return never;
  }

 private:
  std::array<char, 4096> previous{};
};

TEST_F(InPictures, TwoPlaysTheSixScenesInOrderEachALittleOverTenSeconds) {
  const DemoRun run = RunDemoWith({{1.0, "2"}});
  EXPECT_EQ(run.record.exitStatus, 0);
  EXPECT_EQ(Names(run), (std::vector<std::string>{"menu", "black", "guy", "box", "skull", "credits",
                                                  "black", "text", "end"}));
  for (const Shown scene :
       {Shown::Guy, Shown::Box, Shown::Skull, Shown::Credits, Shown::Text, Shown::End}) {
    const Stretch& stretch = Find(run, scene);
    const double seconds = stretch.toSeconds - stretch.fromSeconds;
    EXPECT_GT(seconds, 10.0) << NameOf(scene);
    EXPECT_LT(seconds, 12.5) << NameOf(scene);
  }
  // The end screen's rows stay: the program ends in the 25-row mode it started in.
  EXPECT_EQ(CurrentScreen().rows, NormalRows);
  EXPECT_EQ(ScreenRows(CurrentScreen())[0],
            "You have been experiencing \"Forty ticks of quiet rain\", a demo from Vortalune.");
  EXPECT_EQ(CurrentScreen().printRow, 6);
}

TEST_F(InPictures, ASecondTwoEndsTheRunAtTheFirstPresentation) {
  const DemoRun run = RunDemoWith({{1.0, "2"}, {1.0, "2"}});
  EXPECT_EQ(run.record.exitStatus, 0);
  EXPECT_EQ(run.record.presentations, 1);
  EXPECT_EQ(CurrentScreen().rows, NormalRows);
}

TEST_F(InPictures, AKeyDuringTheTextScenesLastPauseOnlyShortensTheEndScreen) {
  const DemoRun plain = RunDemoWith({{1.0, "2"}});
  const Stretch& end = Find(plain, Shown::End);
  // The end screen follows the text scene's last pause of half a second: a key in it waits for
  // the end screen's first poll.
  const DemoRun keyed = RunDemoWith({{1.0, "2"}, {end.fromSeconds - 0.25, "k"}});
  EXPECT_EQ(keyed.record.exitStatus, 0);
  EXPECT_EQ(Names(keyed).back(), "end");
  EXPECT_NEAR(keyed.endSeconds, end.fromSeconds, 0.05);
}

TEST_F(InPictures, AKeyDuringAScenesLastPauseEndsTheRunAtTheNextScenesFirstFrame) {
  const DemoRun plain = RunDemoWith({{1.0, "2"}});
  const Stretch& box = Find(plain, Shown::Box);
  const DemoRun keyed = RunDemoWith({{1.0, "2"}, {box.fromSeconds - 0.25, "k"}});
  EXPECT_EQ(keyed.record.exitStatus, 0);
  // The key stop clears the screen and sets the 25-row mode back: a blank screen is the last
  // refresh.
  EXPECT_EQ(Names(keyed), (std::vector<std::string>{"menu", "black", "guy", "box", "other"}));
  EXPECT_EQ(ScreenRows(CurrentScreen()), std::vector<std::string>(NormalRows, ""));
  EXPECT_NEAR(keyed.endSeconds, box.fromSeconds, 0.05);
}

// --play: the scenes from the first moment, as after a "2" typed at once.
TEST_F(InPictures, PlayStartsTheScenesWithoutTheQuestion) {
  const DemoRun run = RunDemoWith({}, [] { RunDemoAs(DemoStart::Play, DemoRepeat::Once); });
  EXPECT_EQ(run.record.exitStatus, 0);
  EXPECT_EQ(Names(run), (std::vector<std::string>{"black", "guy", "box", "skull", "credits",
                                                  "black", "text", "end"}));
  EXPECT_LT(Find(run, Shown::Guy).fromSeconds, 0.1);
}

// --play --loop: after every text card the guy again, each scene a whole one, until a key, which
// ends the run as it ends the pictures of any run: no end screen, the screen cleared.
TEST_F(InPictures, LoopPlaysTheScenesAgainFromTheGuyUntilAKey) {
  constexpr double KeySeconds = 150.0;
  const DemoRun run =
      RunDemoWith({{KeySeconds, "k"}}, [] { RunDemoAs(DemoStart::Play, DemoRepeat::Loop); });
  EXPECT_EQ(run.record.exitStatus, 0);
  const std::vector<std::string> round = {"guy", "box", "skull", "credits", "black", "text"};
  std::vector<std::string> expected = {"black"};
  for (int k = 0; k < 2; ++k) expected.insert(expected.end(), round.begin(), round.end());
  const std::vector<std::string> names = Names(run);
  ASSERT_GT(names.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + expected.size()), expected);
  EXPECT_EQ(names[expected.size()], "guy");
  EXPECT_EQ(std::count(names.begin(), names.end(), "end"), 0);
  // Every scene of the two whole rounds lasts as long as in a run that plays once.
  for (size_t k = 1; k < expected.size(); ++k) {
    const Stretch& stretch = run.stretches[k];
    if (stretch.shown != Shown::Black) {
      EXPECT_GT(stretch.toSeconds - stretch.fromSeconds, 10.0)
          << k << ": " << NameOf(stretch.shown);
    }
  }
  EXPECT_EQ(ScreenRows(CurrentScreen()), std::vector<std::string>(NormalRows, ""));
  EXPECT_NEAR(run.endSeconds, KeySeconds, 0.6);
}

// Looping, a key in the text scene's last pause has no end screen to cut short: the guy's first
// presentation takes it.
TEST_F(InPictures, LoopEndsAtTheGuysFirstFrameAfterAKeyInTheTextScenesLastPause) {
  const auto loop = [] { RunDemoAs(DemoStart::Play, DemoRepeat::Loop); };
  const DemoRun plain = RunDemoWith({{80.0, "k"}}, loop);
  const auto text =
      std::find_if(plain.stretches.begin(), plain.stretches.end(),
                   [](const Stretch& stretch) { return stretch.shown == Shown::Text; });
  ASSERT_NE(text, plain.stretches.end());
  const DemoRun keyed = RunDemoWith({{text->toSeconds - 0.25, "k"}}, loop);
  EXPECT_EQ(keyed.record.exitStatus, 0);
  const std::vector<std::string> names = Names(keyed);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{"text", "guy", "other"}));
  EXPECT_NEAR(keyed.endSeconds, text->toSeconds, 0.05);
}

}  // namespace
