// The command line as a table of argument lists, with the error lines written out, and the demo
// program's answer to a wrong one.
#include "cli/Options.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct OptionsCase {
  const char* name;
  std::vector<std::string> arguments;
  ColorChoice colors;  // looked at only when no error is expected
  std::string error;
  ViewChoice view = ViewChoice::Auto;
};

void PrintTo(const OptionsCase& c, std::ostream* out) { *out << c.name; }

class CommandLine : public testing::TestWithParam<OptionsCase> {};

TEST_P(CommandLine, GivesTheOptionsOrOneErrorLine) {
  const OptionsCase& c = GetParam();
  const ParsedOptions parsed = ParseOptions(c.arguments);
  EXPECT_EQ(parsed.error, c.error);
  if (c.error.empty()) {
    EXPECT_EQ(static_cast<int>(parsed.options.colors), static_cast<int>(c.colors));
    EXPECT_EQ(static_cast<int>(parsed.options.view), static_cast<int>(c.view));
  }
}

const std::string MissingValue = "quiet-rain: --colors needs a value: auto, 24bit, 256 or 16";
const std::string OnlyOptions =
    "; the demo takes only --colors auto|24bit|256|16 and --view auto|wide|full|half";

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(
        OptionsCase{"no arguments", {}, ColorChoice::Auto, ""},
        OptionsCase{"--colors auto", {"--colors", "auto"}, ColorChoice::Auto, ""},
        OptionsCase{"--colors=auto", {"--colors=auto"}, ColorChoice::Auto, ""},
        OptionsCase{"--colors 24bit", {"--colors", "24bit"}, ColorChoice::TrueColor, ""},
        OptionsCase{"--colors=24bit", {"--colors=24bit"}, ColorChoice::TrueColor, ""},
        OptionsCase{"--colors 256", {"--colors", "256"}, ColorChoice::Indexed256, ""},
        OptionsCase{"--colors=256", {"--colors=256"}, ColorChoice::Indexed256, ""},
        OptionsCase{"--colors 16", {"--colors", "16"}, ColorChoice::Ansi16, ""},
        OptionsCase{"--colors=16", {"--colors=16"}, ColorChoice::Ansi16, ""},
        // As with most programs, the last of a repeated option counts.
        OptionsCase{"repeated", {"--colors", "16", "--colors=256"}, ColorChoice::Indexed256, ""},
        OptionsCase{"missing value", {"--colors"}, ColorChoice::Auto, MissingValue},
        OptionsCase{"missing value after a good one",
                    {"--colors=16", "--colors"},
                    ColorChoice::Auto,
                    MissingValue},
        OptionsCase{"bad value",
                    {"--colors", "truecolor"},
                    ColorChoice::Auto,
                    "quiet-rain: --colors takes auto, 24bit, 256 or 16, not 'truecolor'"},
        OptionsCase{"bad value, = form",
                    {"--colors=8"},
                    ColorChoice::Auto,
                    "quiet-rain: --colors takes auto, 24bit, 256 or 16, not '8'"},
        OptionsCase{"empty value, = form",
                    {"--colors="},
                    ColorChoice::Auto,
                    "quiet-rain: --colors takes auto, 24bit, 256 or 16, not ''"},
        OptionsCase{"unknown option",
                    {"--colours", "16"},
                    ColorChoice::Auto,
                    "quiet-rain: unknown argument '--colours'" + OnlyOptions},
        OptionsCase{"unknown word after a good option",
                    {"--colors", "256", "2"},
                    ColorChoice::Auto,
                    "quiet-rain: unknown argument '2'" + OnlyOptions},
        // Only the option's own name counts, not a longer word that begins with it.
        OptionsCase{"prefix of the option",
                    {"--colorsx"},
                    ColorChoice::Auto,
                    "quiet-rain: unknown argument '--colorsx'" + OnlyOptions},
        OptionsCase{"--view wide", {"--view", "wide"}, ColorChoice::Auto, "", ViewChoice::Wide},
        OptionsCase{"--view=full", {"--view=full"}, ColorChoice::Auto, "", ViewChoice::Full},
        OptionsCase{
            "--view half", {"--view", "half"}, ColorChoice::Auto, "", ViewChoice::HalfBlock},
        OptionsCase{"--view auto after another",
                    {"--view=half", "--view", "auto"},
                    ColorChoice::Auto,
                    "",
                    ViewChoice::Auto},
        OptionsCase{"both options",
                    {"--view", "full", "--colors=256"},
                    ColorChoice::Indexed256,
                    "",
                    ViewChoice::Full},
        OptionsCase{"view missing value",
                    {"--colors", "16", "--view"},
                    ColorChoice::Auto,
                    "quiet-rain: --view needs a value: auto, wide, full or half"},
        OptionsCase{"view that does not exist",
                    {"--view", "pixel"},
                    ColorChoice::Auto,
                    "quiet-rain: --view takes auto, wide, full or half, not 'pixel'"},
        OptionsCase{"view name in capitals",
                    {"--view=WIDE"},
                    ColorChoice::Auto,
                    "quiet-rain: --view takes auto, wide, full or half, not 'WIDE'"}));

// The program itself writes the one line on standard error and ends with status 2 before it
// touches the terminal, so this runs without one.
TEST(Options, TheDemoRefusesAWrongCommandLineWithStatus2) {
  const std::string command =
      std::string("'") + QUIET_RAIN_BINARY + "' --colors 8 2>&1 >/dev/null </dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (const size_t length = std::fread(buffer, 1, sizeof buffer, pipe)) {
    output.append(buffer, length);
  }
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(output, "quiet-rain: --colors takes auto, 24bit, 256 or 16, not '8'\n");
}

}  // namespace
