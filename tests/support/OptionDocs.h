// Reading the options back out of a usage text and a manual page, so that tests can hold both to
// a program's option table.
#pragma once

#include <string>
#include <vector>

#include "cli/CommandLine.h"

std::vector<std::string> TextLines(const std::string& text);

// "-h, --help" or "--view auto|wide": an option as a usage text writes it at the start of its
// line.
std::string UsageForm(const OptionName& option);

// "Fl h , Fl -help" or "Fl -view Ar auto | wide": the same in mdoc, whose values are written in
// lower case and with spaces around each bar.
std::string ManualForm(const OptionName& option);

// The options at the start of a usage text's lines: the text after the indent, up to the gap
// before the description.
std::vector<std::string> UsageOptions(const std::string& usage);

// The items of a manual page's option list, between "The options are:" and its .El.
std::vector<std::string> ManualOptions(const std::string& page);

// The contents of `path`; empty when it cannot be read.
std::string FileText(const std::string& path);
