// The capture tool's option table against its --help and its manual page: --help lists every
// option of the table with its value, in order, within 79 columns, and the manual page has an
// item for each. (The page joins some options in one item and writes values such as
// SECONDS:KEY in its own markup, so only the names are held to the table there.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/CaptureOptions.h"
#include "tests/support/OptionDocs.h"

namespace {

TEST(CaptureOptionDocs, HelpAndTheManualListTheOptionsOfTheTable) {
  std::vector<std::string> help;
  for (const OptionName& option : CaptureOptionNames()) help.push_back(UsageForm(option));
  EXPECT_EQ(UsageOptions(CaptureUsage()), help);
  for (const std::string& line : TextLines(CaptureUsage())) {
    EXPECT_LE(line.size(), 79u) << line;
  }

  const std::string page = FileText(QUIET_RAIN_SOURCE_DIR "/man/quiet-rain-capture.1");
  ASSERT_FALSE(page.empty());
  std::string items;
  for (const std::string& item : ManualOptions(page)) items += item + "\n";
  for (const OptionName& option : CaptureOptionNames()) {
    const std::string name = std::string("Fl -") + option.longName;
    EXPECT_TRUE(items.find(name + " ") != std::string::npos ||
                items.find(name + "\n") != std::string::npos)
        << option.longName << " is not in the manual's list:\n"
        << items;
  }
}

}  // namespace
