// The reading of a command line as getopt_long reads it, on a table of its own with a short
// option that takes a value, which neither program's table has: the demo's own cases are in
// OptionsTest, the capture tool's in CaptureOptionsTest.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr std::array<OptionName, 3> Table{
    {{"output", 'o', "FILE"}, {"verbose", 'v'}, {"quiet", 'q'}}};

// The options read, as "name=value" words, then the operands, then the problem's argument.
std::vector<std::string> Read(const std::vector<std::string>& arguments) {
  const ReadCommandLine read = ReadArguments(Table, arguments);
  std::vector<std::string> words;
  for (const TakenOption& taken : read.options) {
    words.push_back(std::string(Table[taken.option].longName) + "=" + taken.value);
  }
  for (const std::string& operand : read.operands) words.push_back("operand " + operand);
  if (read.problem == CommandLineProblem::ValueMissing) {
    words.push_back("missing " + LongForm(Table, read.option));
  } else if (read.problem != CommandLineProblem::None) {
    words.push_back("problem " + read.argument);
  }
  return words;
}

TEST(CommandLine, AShortOptionTakesTheRestOfItsArgumentOrTheNext) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(Read({"-ofile"}), (Words{"output=file"}));
  EXPECT_EQ(Read({"-o", "file"}), (Words{"output=file"}));
  EXPECT_EQ(Read({"-vqofile", "x"}), (Words{"verbose=", "quiet=", "output=file", "operand x"}));
  EXPECT_EQ(Read({"-vo", "-q"}), (Words{"verbose=", "output=-q"}));
  EXPECT_EQ(Read({"-qo"}), (Words{"quiet=", "missing --output"}));
  EXPECT_EQ(Read({"-vx", "-q"}), (Words{"verbose=", "problem -x"}));
}

TEST(CommandLine, LongNamesMatchWholeOrByAUniqueBeginning) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(Read({"--out=a", "--o", "b", "--verb"}), (Words{"output=a", "output=b", "verbose="}));
  EXPECT_EQ(Read({"--outputs"}), (Words{"problem --outputs"}));
  EXPECT_EQ(Read({"--=x"}), (Words{"problem --"}));
  const ReadCommandLine ended = ReadArguments(Table, {"--", "-v", "--q", "--"});
  EXPECT_EQ(ended.operands, (std::vector<std::string>{"-v", "--q", "--"}));
}

}  // namespace
