// Fuzzes the reading of command lines: the fuzzer's bytes, cut at every zero byte, are the
// arguments. ReadArguments, with the demo's table and with one that has a short option taking a
// value and a long name that begins another, must report each problem as it is (an unknown name
// begins no option, an ambiguous one begins several and names none exactly, a missing value
// belongs to an option that takes one) and keep the operands in order. ParseOptions must never
// crash; an error is one line, worded as the demo's, with no byte that a terminal would take for
// a control; an accepted command line means what its options say: written out again in their
// plain form, it is read as the same options.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Options.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// The length of the valid UTF-8 sequence at `at`, at least 2 bytes, or 0.
size_t Utf8Length(std::string_view text, size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// No C0 control (a line end neither), no DEL, no C1 control, nothing that is not UTF-8.
bool ShowsNoControl(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (byte < 0x80) {
      ++at;
      continue;
    }
    const size_t length = Utf8Length(text, at);
    if (length == 0) return false;
    if (length == 2 && byte == 0xC2 && static_cast<uint8_t>(text[at + 1]) < 0xA0) return false;
    at += length;
  }
  return true;
}

bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  size_t at = 0;
  for (const std::string& item : part) {
    while (at < whole.size() && whole[at] != item) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

bool Begins(std::string_view name, std::string_view beginning) {
  return !beginning.empty() && name.starts_with(beginning);
}

void CheckRead(std::span<const OptionName> table, const std::vector<std::string>& arguments) {
  const ReadCommandLine read = ReadArguments(table, arguments);
  Check(IsSubsequence(read.operands, arguments));
  for (const TakenOption& taken : read.options) {
    Check(taken.option < table.size());
    Check(table[taken.option].TakesValue() || taken.value.empty());
  }
  switch (read.problem) {
    case CommandLineProblem::None: Check(read.matches.empty()); break;
    case CommandLineProblem::Unknown:
      Check(read.argument.size() >= 2 && read.argument[0] == '-');
      if (read.argument[1] == '-') {
        const std::string_view name = std::string_view(read.argument).substr(2);
        for (const OptionName& option : table) Check(!Begins(option.longName, name));
      } else {
        Check(read.argument.size() == 2);
        for (const OptionName& option : table) Check(option.shortName != read.argument[1]);
      }
      break;
    case CommandLineProblem::Ambiguous: {
      Check(read.matches.size() >= 2 && read.argument.starts_with("--"));
      const std::string_view name = std::string_view(read.argument).substr(2);
      for (const size_t match : read.matches) {
        Check(match < table.size() && Begins(table[match].longName, name));
        Check(table[match].longName != name);
      }
      Check(!AlternativesText(table, read.matches).empty());
      break;
    }
    case CommandLineProblem::ValueNotTaken:
      Check(read.option < table.size() && !table[read.option].TakesValue());
      break;
    case CommandLineProblem::ValueMissing:
      Check(read.option < table.size() && table[read.option].TakesValue());
      break;
  }
}

const char* ColorsWord(ColorChoice choice) {
  switch (choice) {
    case ColorChoice::Auto: return "auto";
    case ColorChoice::TrueColor: return "24bit";
    case ColorChoice::Indexed256: return "256";
    case ColorChoice::Ansi16: return "16";
  }
  std::abort();
}

const char* ViewWord(ViewChoice choice) {
  switch (choice) {
    case ViewChoice::Auto: return "auto";
    case ViewChoice::Wide: return "wide";
    case ViewChoice::Full: return "full";
    case ViewChoice::HalfBlock: return "half";
    case ViewChoice::Pixel: return "pixel";
  }
  std::abort();
}

// The options written out in their plain form.
std::vector<std::string> Written(const Options& options) {
  std::vector<std::string> arguments{std::string("--colors=") + ColorsWord(options.colors),
                                     "--view", ViewWord(options.view)};
  if (options.pictures) arguments.push_back("--pictures=" + *options.pictures);
  if (options.play) arguments.push_back("--play");
  if (options.loop) arguments.push_back("--loop");
  if (options.help) arguments.push_back("-h");
  if (options.version) arguments.push_back("--version");
  return arguments;
}

bool Same(const Options& a, const Options& b) {
  return a.help == b.help && a.version == b.version && a.colors == b.colors && a.view == b.view &&
         a.pictures == b.pictures && a.play == b.play && a.loop == b.loop;
}

// A table with what the demo's lacks: a short option that takes a value, and a long name that
// begins another.
constexpr OptionName OtherTable[] = {
    {"key", 'k', "SECONDS:KEY"}, {"cast", 0, "FILE"}, {"fl", 0}, {"flag", 'f'}, {"fps", 0, "N"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at <= bytes.size() && arguments.size() < 64;) {
    const size_t end = std::min(bytes.find('\0', at), bytes.size());
    arguments.emplace_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  CheckRead(OptionNames(), arguments);
  CheckRead(OtherTable, arguments);

  const ParsedOptions parsed = ParseOptions(arguments);
  if (!parsed.error.empty()) {
    constexpr std::string_view Start = "quiet-rain: ";
    constexpr std::string_view End = "; see 'quiet-rain --help'";
    Check(parsed.error.starts_with(Start) && parsed.error.ends_with(End));
    Check(parsed.error.size() > Start.size() + End.size());
    Check(ShowsNoControl(parsed.error));
    return 0;
  }
  Check(!parsed.options.pictures || !parsed.options.pictures->empty());
  const ParsedOptions again = ParseOptions(Written(parsed.options));
  Check(again.error.empty());
  Check(Same(again.options, parsed.options));
  return 0;
}
