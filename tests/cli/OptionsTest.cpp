// The command line as a table of argument lists, with the error lines written out; the usage and
// version texts; and the demo program's answers to --help, --version and a wrong command line.
#include "cli/Options.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/Command.h"
#include "tests/support/Pty.h"

namespace {

// One row of the parser's table: the arguments go to ParseOptions, and the outcome is compared
// with the other two fields. A row either succeeds, with an empty `error` and the options in
// `expected`, or fails, with the error line in full and a plain Options{} that no check reads.
// Rows are filled by position, so the order of the fields here is the order in which each row is
// written.
struct OptionsCase {
  const char* name;
  // The arguments without the program's name in front: an empty list is the demo started with
  // nothing after its name.
  std::vector<std::string> arguments;
  Options expected;  // looked at only when no error is expected
  // The whole line without its line end. It is compared in successful rows too, so a good command
  // line must leave the parser's error empty.
  std::string error;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// OptionsCase. Without it, a failing row would be shown as the raw bytes of the struct instead of
// its name.
void PrintTo(const OptionsCase& c, std::ostream* out) { *out << c.name; }

// It adds nothing to TestWithParam, which hands each test its row through GetParam. The
// instantiation below puts "Arguments/" before the suite's name, which keeps these tests apart
// from the plain CommandLine suite in CommandLineTest.cpp.
class CommandLine : public testing::TestWithParam<OptionsCase> {};

// The error is compared first and in every row, so an unexpected refusal shows its text. The
// options are compared field by field: a field added to Options is checked by no row until it gets
// a line of its own here.
TEST_P(CommandLine, GivesTheOptionsOrOneErrorLine) {
  const OptionsCase& c = GetParam();
  const ParsedOptions parsed = ParseOptions(c.arguments);
  EXPECT_EQ(parsed.error, c.error);
  if (c.error.empty()) {
    // Cast to int so that a mismatch is printed as two plain numbers.
    EXPECT_EQ(static_cast<int>(parsed.options.colors), static_cast<int>(c.expected.colors));
    EXPECT_EQ(static_cast<int>(parsed.options.view), static_cast<int>(c.expected.view));
    EXPECT_EQ(parsed.options.pictures, c.expected.pictures);
    EXPECT_EQ(parsed.options.help, c.expected.help);
    EXPECT_EQ(parsed.options.version, c.expected.version);
    EXPECT_EQ(parsed.options.play, c.expected.play);
    EXPECT_EQ(parsed.options.loop, c.expected.loop);
  }
}

// Like the helpers after it, this starts from the defaults and changes only what it is given. A
// row such as "--colors 16" therefore also checks that the view, the folder and the flags stay as
// they were.
Options Colors(ColorChoice colors) {
  Options options;
  options.colors = colors;
  return options;
}

// "--view=half --view auto" is compared with Options{} instead of a result of this helper: the
// later auto has to bring back the default view.
Options ViewOf(ViewChoice view) {
  Options options;
  options.view = view;
  return options;
}

// The folder is expected exactly as typed. The rows use names such as "x" and "--help", so parsing
// must not depend on the folder being there; that a folder cannot be read shows only when the demo
// itself runs, in the status 2 test below.
Options PicturesIn(const std::string& folder) {
  Options options;
  options.pictures = folder;
  return options;
}

// Both flags are written, also when false, so "-h" as Flags(true, false) states outright that
// version stays off, and "-hV" gives Flags(true, true).
Options Flags(bool help, bool version) {
  Options options;
  options.help = help;
  options.version = version;
  return options;
}

// The two are independent: "--loop" alone is Plays(false, true), so asking for the loop must not
// switch on play as well.
Options Plays(bool play, bool loop) {
  Options options;
  options.play = play;
  options.loop = loop;
  return options;
}

// The ending shared by the errors about the form of the command line. It has to be defined before
// MissingColors, which is built from it when the program starts, in the order of the definitions.
const std::string SeeHelp = "; see 'quiet-rain --help'";
// Shared by two rows, since the line must be the same whether --colors stands alone or follows a
// good "--colors=16": an earlier value does not stand in for the missing one.
const std::string MissingColors =
    "quiet-rain: --colors needs a value: auto, 24bit, 256 or 16" + SeeHelp;

// Each row becomes a test numbered by its position, from 0, so a row put in the middle shifts the
// numbers of those after it, which matters to a filter that picks one by number. The names in the
// rows are only printed, which is why they may hold spaces and dashes.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(
        OptionsCase{"no arguments", {}, Options{}, ""},
        OptionsCase{"--colors auto", {"--colors", "auto"}, Colors(ColorChoice::Auto), ""},
        OptionsCase{"--colors=auto", {"--colors=auto"}, Colors(ColorChoice::Auto), ""},
        OptionsCase{"--colors 24bit", {"--colors", "24bit"}, Colors(ColorChoice::TrueColor), ""},
        OptionsCase{"--colors=24bit", {"--colors=24bit"}, Colors(ColorChoice::TrueColor), ""},
        OptionsCase{"--colors 256", {"--colors", "256"}, Colors(ColorChoice::Indexed256), ""},
        OptionsCase{"--colors=256", {"--colors=256"}, Colors(ColorChoice::Indexed256), ""},
        OptionsCase{"--colors 16", {"--colors", "16"}, Colors(ColorChoice::Ansi16), ""},
        OptionsCase{"--colors=16", {"--colors=16"}, Colors(ColorChoice::Ansi16), ""},
        // As with most programs, the last of a repeated option counts.
        OptionsCase{
            "repeated", {"--colors", "16", "--colors=256"}, Colors(ColorChoice::Indexed256), ""},
        OptionsCase{"missing value", {"--colors"}, Options{}, MissingColors},
        OptionsCase{"missing value after a good one",
                    {"--colors=16", "--colors"},
                    Options{},
                    MissingColors},
        OptionsCase{"bad value",
                    {"--colors", "truecolor"},
                    Options{},
                    "quiet-rain: --colors takes auto, 24bit, 256 or 16, not 'truecolor'" + SeeHelp},
        OptionsCase{"bad value, = form",
                    {"--colors=8"},
                    Options{},
                    "quiet-rain: --colors takes auto, 24bit, 256 or 16, not '8'" + SeeHelp},
        OptionsCase{"empty value, = form",
                    {"--colors="},
                    Options{},
                    "quiet-rain: --colors takes auto, 24bit, 256 or 16, not ''" + SeeHelp},
        OptionsCase{"unknown option",
                    {"--colours", "16"},
                    Options{},
                    "quiet-rain: unknown option '--colours'" + SeeHelp},
        // The demo takes no operand, wherever it stands; after "--" even an option is one.
        OptionsCase{"operand after a good option",
                    {"--colors", "256", "2"},
                    Options{},
                    "quiet-rain: extra operand '2'" + SeeHelp},
        OptionsCase{"operand before an option",
                    {"2", "--colors=256"},
                    Options{},
                    "quiet-rain: extra operand '2'" + SeeHelp},
        OptionsCase{"a lone dash is an operand",
                    {"-"},
                    Options{},
                    "quiet-rain: extra operand '-'" + SeeHelp},
        OptionsCase{
            "-- ends the options", {"--colors", "16", "--"}, Colors(ColorChoice::Ansi16), ""},
        OptionsCase{"an option after --",
                    {"--", "--help"},
                    Options{},
                    "quiet-rain: extra operand '--help'" + SeeHelp},
        // A value is the next argument whatever it looks like, as getopt takes it.
        OptionsCase{"a value that looks like an option",
                    {"--pictures", "--help"},
                    PicturesIn("--help"),
                    ""},
        OptionsCase{"unique beginnings",
                    {"--col=16", "--vers"},
                    [] {
                      // The helpers each start from fresh defaults and cannot be combined, so a
                      // row that needs two settings builds them in a lambda called on the spot.
                      Options options = Colors(ColorChoice::Ansi16);
                      // "--vers" fits only --version, whereas "--v" in a later row also fits
                      // --view and is refused as ambiguous.
                      options.version = true;
                      return options;
                    }(),
                    ""},
        OptionsCase{"a beginning with its value next", {"--pic", "x"}, PicturesIn("x"), ""},
        OptionsCase{"an ambiguous beginning",
                    {"--v"},
                    Options{},
                    "quiet-rain: option '--v' is ambiguous: '--view' or '--version'" + SeeHelp},
        OptionsCase{"flags together", {"-hV"}, Flags(true, true), ""},
        OptionsCase{"an unknown flag among others",
                    {"-Vx"},
                    Options{},
                    "quiet-rain: unknown option '-x'" + SeeHelp},
        // Only the option's own name counts, not a longer word that begins with it.
        OptionsCase{"prefix of the option",
                    {"--colorsx"},
                    Options{},
                    "quiet-rain: unknown option '--colorsx'" + SeeHelp},
        OptionsCase{"--view wide", {"--view", "wide"}, ViewOf(ViewChoice::Wide), ""},
        OptionsCase{"--view=full", {"--view=full"}, ViewOf(ViewChoice::Full), ""},
        OptionsCase{"--view half", {"--view", "half"}, ViewOf(ViewChoice::HalfBlock), ""},
        OptionsCase{"--view pixel", {"--view", "pixel"}, ViewOf(ViewChoice::Pixel), ""},
        OptionsCase{"--view auto after another", {"--view=half", "--view", "auto"}, Options{}, ""},
        OptionsCase{"view missing value",
                    {"--colors", "16", "--view"},
                    Options{},
                    "quiet-rain: --view needs a value: auto, wide, full, half or pixel" + SeeHelp},
        OptionsCase{
            "view that does not exist",
            {"--view", "sixel"},
            Options{},
            "quiet-rain: --view takes auto, wide, full, half or pixel, not 'sixel'" + SeeHelp},
        OptionsCase{
            "view name in capitals",
            {"--view=WIDE"},
            Options{},
            "quiet-rain: --view takes auto, wide, full, half or pixel, not 'WIDE'" + SeeHelp},
        OptionsCase{
            "--pictures DIR", {"--pictures", "/usr/share/x"}, PicturesIn("/usr/share/x"), ""},
        OptionsCase{
            "--pictures=DIR with a space", {"--pictures=my pics"}, PicturesIn("my pics"), ""},
        OptionsCase{"pictures missing value",
                    {"--pictures"},
                    Options{},
                    "quiet-rain: --pictures needs a value: a folder" + SeeHelp},
        OptionsCase{"pictures empty",
                    {"--pictures="},
                    Options{},
                    "quiet-rain: --pictures takes a folder, not ''" + SeeHelp},
        OptionsCase{"-h", {"-h"}, Flags(true, false), ""},
        OptionsCase{"--help", {"--help"}, Flags(true, false), ""},
        OptionsCase{"-V", {"-V"}, Flags(false, true), ""},
        OptionsCase{"--version", {"--version"}, Flags(false, true), ""},
        OptionsCase{"help with other options",
                    {"--colors=16", "--help"},
                    [] {
                      // The colours read before --help are expected to remain in the result:
                      // asking for help does not reset the other options.
                      Options options = Colors(ColorChoice::Ansi16);
                      options.help = true;
                      return options;
                    }(),
                    ""},
        // A wrong command line is wrong even where --help stands first, as in getopt's programs.
        OptionsCase{"help then a wrong option",
                    {"--help", "--bogus"},
                    Options{},
                    "quiet-rain: unknown option '--bogus'" + SeeHelp},
        OptionsCase{"--play", {"--play"}, Plays(true, false), ""},
        OptionsCase{"--loop", {"--loop"}, Plays(false, true), ""},
        OptionsCase{"--play and --loop, shortened", {"--lo", "--pl"}, Plays(true, true), ""},
        OptionsCase{"--p names two options",
                    {"--p"},
                    Options{},
                    "quiet-rain: option '--p' is ambiguous: '--pictures' or '--play'" + SeeHelp},
        OptionsCase{"--play takes no value",
                    {"--play=yes"},
                    Options{},
                    "quiet-rain: --play takes no value" + SeeHelp},
        OptionsCase{"help takes no value",
                    {"--help=yes"},
                    Options{},
                    "quiet-rain: --help takes no value" + SeeHelp}));

TEST(Options, TheUsageNamesEveryOptionTheKeysAndThePictureFolders) {
  const std::string usage = UsageText();
  // Each part may stand anywhere in the text, in any order, but must match to the letter, so a
  // change of wording or spacing in the usage has to be made here too.
  for (const char* part : {"--colors auto|24bit|256|16", "--view auto|wide|full|half|pixel",
                           "--pictures DIR", "--play", "--loop", "-h, --help", "-V, --version",
                           "Enter your choise:", "../share/quiet-rain", "current directory"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

// The first line as GNU programs give it, then the copyright and the licence; the fonts' notices
// are named only where the build has glyphs drawn from them.
TEST(Options, TheVersionNamesTheCopyrightAndTheLicence) {
  // The second argument decides whether the fonts' notices are named. Both values are tried, so a
  // text that named them in every build, or in none, would fail.
  const std::string plain = VersionText("quiet-rain", false);
  EXPECT_TRUE(plain.starts_with("quiet-rain 1.0.0\nCopyright (C) 2026 Vortalune\nLicense MIT"))
      << plain;
  EXPECT_EQ(plain.find("console fonts"), std::string::npos);
  EXPECT_NE(VersionText("quiet-rain", true).find("console fonts"), std::string::npos);
}

// Runs the demo binary with `arguments`, no terminal and no input; its output and wait status.
std::pair<std::string, int> RunDemo(const std::string& arguments, const std::string& streams) {
  // The shell splits `arguments`, so "--colors 8" arrives as two words, while the quotes keep the
  // binary's path as one. `streams` holds redirections and decides which of the program's streams
  // end up in the output returned.
  const CommandResult result = RunCommand(std::string("'") + QUIET_RAIN_BINARY + "' " + arguments +
                                          " " + streams + " </dev/null");
  return {result.output, result.status};
}

// --help and --version answer on stdout and end with status 0 without a terminal: they never
// touch one.
TEST(Options, HelpAndVersionAnswerWithoutATerminal) {
  const auto [help, helpStatus] = RunDemo("--help", "2>&1");
  // The exit status has a meaning only when the process ended by exiting, so this stops the test
  // before WEXITSTATUS is read.
  ASSERT_TRUE(WIFEXITED(helpStatus)) << helpStatus;
  EXPECT_EQ(WEXITSTATUS(helpStatus), 0);
  // With standard error joined to the output, equality also demands that nothing was said there.
  EXPECT_EQ(help, UsageText());
  const auto [version, versionStatus] = RunDemo("-V", "2>&1");
  ASSERT_TRUE(WIFEXITED(versionStatus)) << versionStatus;
  EXPECT_EQ(WEXITSTATUS(versionStatus), 0);
  // Only the beginning is compared, so the check holds whether or not the binary under test names
  // the console fonts.
  EXPECT_TRUE(version.starts_with("quiet-rain 1.0.0\nCopyright (C) 2026 Vortalune\n")) << version;
}

// A text that cannot be written is an error said on standard error, not a silent status.
TEST(Options, AnAnswerThatCannotBeWrittenIsReported) {
  for (const char* arguments : {"--help", "--version"}) {
    // Every write to /dev/full fails as on a full disk, which gives the reason in the expected
    // line. Standard error is pointed at the captured output first and so is not affected.
    const auto [said, status] = RunDemo(arguments, "2>&1 >/dev/full");
    ASSERT_TRUE(WIFEXITED(status)) << arguments;
    // 1 stands for a failed write, apart from the 2 of a wrong command line.
    EXPECT_EQ(WEXITSTATUS(status), 1) << arguments;
    EXPECT_EQ(said, "quiet-rain: write error: No space left on device\n") << arguments;
  }
}

// The program itself writes the one line on standard error and ends with status 2 before it
// touches the terminal, so this runs without one.
TEST(Options, TheDemoRefusesAWrongCommandLineWithStatus2) {
  // The last line ends with the system's reason instead of SeeHelp: its options are well formed,
  // and only the folder cannot be read.
  const std::pair<std::string, std::string> cases[] = {
      {"--colors 8", "quiet-rain: --colors takes auto, 24bit, 256 or 16, not '8'" + SeeHelp},
      {"--bogus", "quiet-rain: unknown option '--bogus'" + SeeHelp},
      {"--pictures /nonexistent/folder",
       "quiet-rain: cannot read pictures from /nonexistent/folder: No such file or directory"},
  };
  for (const auto& [arguments, line] : cases) {
    // The order of the redirections matters: standard error takes over the captured output before
    // standard output is sent away. The other way round, both would be lost and the output would
    // be empty.
    const auto [output, status] = RunDemo(arguments, "2>&1 >/dev/null");
    ASSERT_TRUE(WIFEXITED(status)) << arguments;
    EXPECT_EQ(WEXITSTATUS(status), 2) << arguments;
    // Equality, not a search: the line and its end must be all that is said.
    EXPECT_EQ(output, line + "\n") << arguments;
  }
}

}  // namespace

namespace {

// On a terminal, --help, --version and a wrong command line leave its modes and its screen as they
// were: nothing but their text reaches it.
TEST(Options, AnswersOnATerminalLeaveItAsItWas) {
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"--help"}, 0}, {{"-V"}, 0}, {{"--bogus"}, 2}};
  for (const auto& [arguments, exitStatus] : cases) {
    PtyOptions options;
    options.arguments = arguments;
    PtyProcess pty(options);
    const std::optional<int> status = pty.WaitForExit(10.0);
    // An empty status means the program was still running after ten seconds; it must not be
    // dereferenced below.
    ASSERT_TRUE(status.has_value()) << arguments[0];
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == exitStatus) << arguments[0];
    EXPECT_TRUE(SameModes(pty.Modes(), pty.ModesBefore())) << arguments[0];
    // Sequences that move the cursor, colour text or switch screens start with ESC, so its absence
    // shows that none of them was sent, not even one undone before the end.
    EXPECT_EQ(pty.Output().find('\x1b'), std::string::npos) << arguments[0] << ": an escape";
  }
}

}  // namespace
