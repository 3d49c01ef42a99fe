// The capture tool's command line: key names become bytes that the console's key parser reads
// back as the PC key, good arguments give the options, and every wrong one names what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/CaptureOptions.h"
#include "terminal/KeyParser.h"

namespace {

// Checks, without running a capture, how the capture tool turns typed arguments into settings. A
// key name goes through KeyBytes, and the bytes it gives are fed to ScanKey, so the two sides must
// agree on each key listed. Whole argument lists go through ParseCaptureArguments, whose result
// holds either options or an error text, with separate flags for help and version. The tests share
// no state and can run in any order. Keys without a character of their own are expected as a zero
// byte and a code, so Scan(72) is the two bytes 0 and 72; the zero is built by count because a
// plain "\0" literal would convert to an empty string.
std::string Scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }

TEST(CaptureKeys, EveryNameReadsBackAsItsPcKey) {
  // The pairs are a typed name and the PC key expected back. The last two repeat Esc and PgDn in
  // lower case, so the spelling of a name must not depend on case.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"2", "2"},           {"q", "q"},           {":", ":"},          {"Space", " "},
      {"Enter", "\r"},      {"Tab", "\t"},        {"Backspace", "\b"}, {"Esc", "\x1b"},
      {"Up", Scan(72)},     {"Down", Scan(80)},   {"Left", Scan(75)},  {"Right", Scan(77)},
      {"Home", Scan(71)},   {"End", Scan(79)},    {"PgUp", Scan(73)},  {"PgDn", Scan(81)},
      {"Insert", Scan(82)}, {"Delete", Scan(83)}, {"F1", Scan(59)},    {"F2", Scan(60)},
      {"F3", Scan(61)},     {"F4", Scan(62)},     {"F5", Scan(63)},    {"F6", Scan(64)},
      {"F7", Scan(65)},     {"F8", Scan(66)},     {"F9", Scan(67)},    {"F10", Scan(68)},
      {"F11", Scan(133)},   {"F12", Scan(134)},   {"esc", "\x1b"},     {"pgdn", Scan(81)},
  };
  for (const auto& [name, pcKey] : cases) {
    const auto bytes = KeyBytes(name);
    // Stops the test here on an unknown name, since the next line dereferences the optional.
    ASSERT_TRUE(bytes.has_value()) << name;
    const KeyScan scan = ScanKey(*bytes, true);
    EXPECT_EQ(scan.key, pcKey) << name;
    // A smaller count would leave bytes behind in the input, to be read as a further key the user
    // never asked for.
    EXPECT_EQ(scan.consumed, bytes->size()) << name << ": the whole sequence makes one key";
  }
}

TEST(CaptureKeys, UnknownNamesAndNonPrintingCharactersAreNoKeys) {
  // F0 and F13 lie just outside F1 to F12, "Upp" is a known name with a letter too many, and "ab"
  // is two characters where a plain key is one. The bytes 0x01 and 0x7F are single characters but
  // do not print.
  for (const std::string name : {"", "F13", "F0", "Upp", "ab", "\x01", "\x7f", "Ctrl"}) {
    EXPECT_FALSE(KeyBytes(name).has_value()) << name;
  }
}

TEST(CaptureArgumentsTest, NoKeysMeansTwoAtOneSecond) {
  const CaptureArguments parsed = ParseCaptureArguments({});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
  ASSERT_EQ(parsed.options->keys.size(), 1u);
  // Exact comparison of doubles is sound in these tests because the times used, such as 0.25, 2.5
  // and 12.5, have exact binary forms.
  EXPECT_EQ(parsed.options->keys[0].atSeconds, 1.0);
  EXPECT_EQ(parsed.options->keys[0].bytes, "2");
  EXPECT_FALSE(parsed.options->castFile.has_value());
  EXPECT_TRUE(parsed.options->screenshots.empty());
  EXPECT_EQ(parsed.options->terminalSize, (TerminalSize{80, 50}));
  EXPECT_EQ(parsed.options->colorMode, ColorMode::TrueColor);
}

TEST(CaptureArgumentsTest, EveryOptionIsTaken) {
  // Both spellings of a value are mixed on purpose: as the next argument and after an equals sign.
  const CaptureArguments parsed = ParseCaptureArguments(
      {"--key", "12.5:Esc", "--key=1:2", "--cast", "out.cast", "--screenshot", "3:a.png",
       "--screenshot=0.25:dir/b:c.PNG", "--size", "100x40", "--ansi16", "--view", "half",
       "--terminal-screenshot", "7.5:t.png", "--pict", "/srv/pictures"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
  const CaptureOptions& options = *parsed.options;
  // Keys are handed to the simulated keyboard in order of time, whatever the order given.
  ASSERT_EQ(options.keys.size(), 2u);
  // The key given second comes first, since 1 is before 12.5. There are two keys in all, so the
  // default key is not added to those given.
  EXPECT_EQ(options.keys[0].atSeconds, 1.0);
  EXPECT_EQ(options.keys[0].bytes, "2");
  EXPECT_EQ(options.keys[1].atSeconds, 12.5);
  EXPECT_EQ(options.keys[1].bytes, "\x1b");
  EXPECT_EQ(options.castFile, "out.cast");
  ASSERT_EQ(options.screenshots.size(), 2u);
  // Unlike the keys, screenshots keep the order in which they were given: 3 s stays ahead of 0.25
  // s.
  EXPECT_EQ(options.screenshots[0].atSeconds, 3.0);
  EXPECT_EQ(options.screenshots[0].file, "a.png");
  EXPECT_EQ(options.screenshots[1].atSeconds, 0.25);
  // Only the first colon separates time from file, so "0.25:dir/b:c.PNG" keeps the colon in its
  // name. The ending is accepted in capitals too.
  EXPECT_EQ(options.screenshots[1].file, "dir/b:c.PNG");
  EXPECT_EQ(options.terminalSize, (TerminalSize{100, 40}));
  EXPECT_EQ(options.colorMode, ColorMode::Ansi16);
  EXPECT_EQ(options.view, ViewChoice::HalfBlock);
  ASSERT_EQ(options.terminalScreenshots.size(), 1u);
  EXPECT_EQ(options.terminalScreenshots[0].atSeconds, 7.5);
  EXPECT_EQ(options.terminalScreenshots[0].file, "t.png");
  EXPECT_EQ(ParseCaptureArguments({}).options->view, ViewChoice::Auto);
  EXPECT_FALSE(options.animation.has_value());
  // "--pict" was enough, because a long option may be cut short while only one option begins that
  // way.
  EXPECT_EQ(options.pictures, "/srv/pictures");
  EXPECT_TRUE(ParseCaptureArguments({"-V"}).version);
  EXPECT_TRUE(ParseCaptureArguments({"--he"}).help);
  // A key that is itself a colon.
  const CaptureArguments colon = ParseCaptureArguments({"--key", "2::"});
  ASSERT_TRUE(colon.options.has_value()) << colon.error;
  // "2::" splits at its first colon into the time 2 and the key ":". Splitting at the last one
  // would leave "2:" as a time and no key.
  EXPECT_EQ(colon.options->keys[0].bytes, ":");
}

TEST(CaptureArgumentsTest, TheAnimationTakesItsSpanCapAndScale) {
  // --fps stands before --animation here, so whether the options belong together can only be
  // judged once the whole line is read.
  const CaptureArguments full = ParseCaptureArguments(
      {"--fps", "35", "--animation", "run.GIF", "--from=2.5", "--to", "30", "--scale", "2"});
  ASSERT_TRUE(full.options.has_value()) << full.error;
  ASSERT_TRUE(full.options->animation.has_value());
  const AnimationRequest& animation = *full.options->animation;
  EXPECT_EQ(animation.file, "run.GIF");
  EXPECT_EQ(animation.fromSeconds, 2.5);
  EXPECT_EQ(animation.toSeconds, 30.0);
  EXPECT_EQ(animation.fpsCap, 35);
  EXPECT_EQ(animation.scale, 2);

  const CaptureArguments plain = ParseCaptureArguments({"--animation", "demo.gif"});
  ASSERT_TRUE(plain.options.has_value()) << plain.error;
  EXPECT_EQ(plain.options->animation->fromSeconds, 0);
  // No end is an empty optional rather than 0, which as an explicit --to is refused for not being
  // later than the start.
  EXPECT_FALSE(plain.options->animation->toSeconds.has_value());
  // Zero means that no cap was given; it cannot be mistaken for a user's value, because --fps
  // accepts only 1 to 100.
  EXPECT_EQ(plain.options->animation->fpsCap, 0);
  EXPECT_EQ(plain.options->animation->scale, 1);
}

TEST(CaptureArgumentsTest, WrongArgumentsSayWhatIsWrong) {
  // Each row pairs an argument list with a part of its message. Some rows sit on an edge: 1e999 is
  // too large for a double, ".png" has an ending but no name, --fps 0 and 101 fall just outside
  // the range, and --to 5 equals --from 5. A lone --to 0 fails against the default start of 0.
  // After "--" even "--cast" counts as an operand, and "--t" fits three options, so it is refused
  // with their names.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--key", "2"}, "expected SECONDS:KEY"},
      {{"--key", "x:2"}, "\"x\" is not a time in seconds"},
      {{"--key", "-1:2"}, "\"-1\" is not a time in seconds"},
      {{"--key", "1e999:2"}, "is not a time in seconds"},
      {{"--key", "nan:2"}, "is not a time in seconds"},
      {{"--key", ":2"}, "\"\" is not a time in seconds"},
      {{"--key", "1:"}, "\"\" is not a key"},
      {{"--key", "1:F13"}, "\"F13\" is not a key"},
      {{"--key"}, "--key needs a value"},
      {{"--screenshot", "shot.png"}, "expected SECONDS:FILE.png"},
      {{"--screenshot", "5s:shot.png"}, "\"5s\" is not a time in seconds"},
      {{"--screenshot", "5:shot.jpg"}, "must end in .png"},
      {{"--screenshot", "5:.png"}, "must end in .png"},
      {{"--terminal-screenshot", "5:shot.gif"}, "--terminal-screenshot \"5:shot.gif\": the file"},
      {{"--terminal-screenshot", "x:shot.png"}, "\"x\" is not a time in seconds"},
      {{"--view", "pixel"}, "--view \"pixel\": expected auto, wide, full or half"},
      {{"--view"}, "--view needs a value"},
      {{"--cast", ""}, "--cast needs a file name"},
      {{"--size", "80"}, "expected COLUMNSxROWS"},
      {{"--size", "0x50"}, "expected COLUMNSxROWS"},
      {{"--size", "80x50x2"}, "expected COLUMNSxROWS"},
      {{"--ansi16=yes"}, "--ansi16 takes no value"},
      {{"--frobnicate"}, "unknown argument \"--frobnicate\""},
      {{"shot.png"}, "extra operand \"shot.png\""},
      {{"--", "--cast", "x"}, "extra operand \"--cast\""},
      {{"--t", "1:a.png"},
       "option '--t' is ambiguous: '--terminal-screenshot', '--to' or '--truecolor'"},
      {{"--pictures="}, "--pictures needs a folder"},
      {{"--animation", "run.png"}, "--animation \"run.png\": the file name must end in .gif"},
      {{"--animation", ".gif"}, "must end in .gif"},
      {{"--animation"}, "--animation needs a value"},
      {{"--animation", "a.gif", "--from", "soon"}, "--from \"soon\": not a time in seconds"},
      {{"--animation", "a.gif", "--to", "-3"}, "--to \"-3\": not a time in seconds"},
      {{"--animation", "a.gif", "--from", "5", "--to", "5"}, "--to must be later than --from"},
      {{"--animation", "a.gif", "--to", "0"}, "--to must be later than --from"},
      {{"--animation", "a.gif", "--fps", "0"}, "--fps \"0\": expected frames a second, 1 to 100"},
      {{"--animation", "a.gif", "--fps", "101"}, "1 to 100"},
      {{"--animation", "a.gif", "--fps", "12.5"}, "1 to 100"},
      {{"--animation", "a.gif", "--scale", "9"},
       "--scale \"9\": expected a whole number from 1 to 8"},
      {{"--fps", "10"}, "--from, --to, --fps and --scale need --animation FILE.gif"},
      {{"--scale", "2", "--screenshot", "1:a.png"}, "need --animation"},
  };
  for (const auto& [arguments, message] : cases) {
    const CaptureArguments parsed = ParseCaptureArguments(arguments);
    // Indexing the first argument needs a list that is not empty, so a new row must hold at least
    // one argument.
    EXPECT_FALSE(parsed.options.has_value()) << arguments[0];
    // The message is searched for anywhere in the error, so a row may quote just the part that
    // matters to it.
    EXPECT_NE(parsed.error.find(message), std::string::npos)
        << "got \"" << parsed.error << "\", wanted \"" << message << "\"";
  }
}

}  // namespace
