// The option table against what the users read: --help and the manual page list the same options
// with the same values, in the table's order, and --help fits a terminal of 80 columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Options.h"

namespace {

constexpr size_t WidestLine = 79;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// "-h, --help" or "--view auto|wide": an option as --help writes it at the start of its line.
std::string HelpForm(const OptionName& option) {
  std::string form = option.shortName ? std::string("-") + option.shortName + ", " : "";
  form += std::string("--") + option.longName;
  return option.value ? form + " " + option.value : form;
}

// "Fl h , Fl -help" or "Fl -view Ar auto | wide": the same in the manual's mdoc, whose values are
// written in lower case and with spaces around each bar.
std::string ManualForm(const OptionName& option) {
  std::string form = option.shortName ? std::string("Fl ") + option.shortName + " , " : "";
  form += std::string("Fl -") + option.longName;
  if (!option.value) return form;
  form += " Ar ";
  for (const char c : std::string(option.value)) {
    form += c == '|' ? std::string(" | ") : std::string(1, static_cast<char>(std::tolower(c)));
  }
  return form;
}

// The options at the start of --help's lines: the text after the indent, up to the gap before
// the description.
std::vector<std::string> HelpOptions(const std::string& usage) {
  std::vector<std::string> options;
  for (const std::string& line : Lines(usage)) {
    if (line.starts_with("  -")) options.push_back(line.substr(2, line.find("  ", 2) - 2));
  }
  return options;
}

// The items of the manual's option list, between "The options are:" and its .El.
std::vector<std::string> ManualOptions(const std::string& page) {
  std::vector<std::string> options;
  bool inList = false;
  for (const std::string& line : Lines(page)) {
    if (line == "The options are:") inList = true;
    if (inList && line == ".El") break;
    if (inList && line.starts_with(".It ")) options.push_back(line.substr(4));
  }
  return options;
}

TEST(OptionDocs, HelpAndTheManualListTheOptionsOfTheTable) {
  std::vector<std::string> help;
  std::vector<std::string> manual;
  for (const OptionName& option : OptionNames()) {
    help.push_back(HelpForm(option));
    manual.push_back(ManualForm(option));
  }
  EXPECT_EQ(HelpOptions(UsageText()), help);
  const std::string page = ReadFile(QUIET_RAIN_SOURCE_DIR "/man/quiet-rain.6");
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
  for (const std::string& line : Lines(UsageText())) {
    EXPECT_LE(line.size(), WidestLine) << line;
  }
}

}  // namespace
