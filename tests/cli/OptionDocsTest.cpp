// The demo's option table against what the users read: --help and the manual page list the same
// options with the same values, in the table's order, and --help fits a terminal of 80 columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Options.h"
#include "tests/support/OptionDocs.h"

namespace {

constexpr size_t WidestLine = 79;

TEST(OptionDocs, HelpAndTheManualListTheOptionsOfTheTable) {
  std::vector<std::string> help;
  std::vector<std::string> manual;
  for (const OptionName& option : OptionNames()) {
    help.push_back(UsageForm(option));
    manual.push_back(ManualForm(option));
  }
  EXPECT_EQ(UsageOptions(UsageText()), help);
  const std::string page = FileText(QUIET_RAIN_SOURCE_DIR "/man/quiet-rain.6");
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(ManualOptions(page), manual);
  // The synopsis shows every option that takes a value.
  for (const OptionName& option : OptionNames()) {
    if (option.value) {
      EXPECT_NE(page.find(".Op " + ManualForm(option) + "\n"), std::string::npos)
          << option.longName;
    }
  }
}

TEST(OptionDocs, HelpFitsEightyColumns) {
  for (const std::string& line : TextLines(UsageText())) {
    EXPECT_LE(line.size(), WidestLine) << line;
  }
}

}  // namespace
