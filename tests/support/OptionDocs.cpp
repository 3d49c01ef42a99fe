// The options as --help and mdoc write them.
#include "tests/support/OptionDocs.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

// Builds the usage and manual spellings of an option from its table entry, and cuts the options
// back out of a whole usage text or mdoc page. Both readers split the text with TextLines and keep
// the document's order, so a test can compare the two sides entry by entry.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string UsageForm(const OptionName& option) {
  std::string form = option.shortName ? std::string("-") + option.shortName + ", " : "";
  form += std::string("--") + option.longName;
  return option.value ? form + " " + option.value : form;
}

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

std::vector<std::string> UsageOptions(const std::string& usage) {
  std::vector<std::string> options;
  for (const std::string& line : TextLines(usage)) {
    // For "  -h, --help  Shows" the gap is found at 12, so ten characters from 2 are kept; without
    // a gap the rest of the line is.
    if (line.starts_with("  -")) options.push_back(line.substr(2, line.find("  ", 2) - 2));
  }
  return options;
}

std::vector<std::string> ManualOptions(const std::string& page) {
  std::vector<std::string> options;
  bool inList = false;
  for (const std::string& line : TextLines(page)) {
    if (line == "The options are:") inList = true;
    // Items count only after the heading, and the first .El after it ends the search.
    if (inList && line == ".El") break;
    if (inList && line.starts_with(".It ")) options.push_back(line.substr(4));
  }
  return options;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
