// The picture compiler as the build runs it: a good source becomes its 4000 bytes, a bad one is
// refused with its file, line and column, and nothing is written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;

// Runs the built picture compiler as a separate process on sources made here, and judges it by its
// exit status, its error text and the file it leaves. GoodLines makes a valid picture, With or a
// direct edit spoils it, Join turns the lines into text, and Compile writes that text and runs the
// tool. Output then reads the result back. The runs of one test share a directory, so a picture
// from an earlier run stays there until it is overwritten or removed. A character's index in this
// legend is the byte expected for its cell.
const std::string Legend = ".bgcrmywKBGCRMYW";

struct CompilerRun {
  int status = -1;
  std::string errors;
};

class PictureCompiler : public testing::Test {
 protected:
  // Returns the exit status and everything the tool wrote to its error stream; a status of -1
  // means that it did not exit normally.
  CompilerRun Compile(const std::string& source) const {
    // Binary mode keeps carriage returns and a missing last line feed as given. The stream is a
    // temporary, so the file is flushed and closed before the command reads it.
    std::ofstream(directory / "picture.txt", std::ios::binary) << source;
    const std::string command =
        std::string(QUIET_RAIN_BUILD_DIR) + "/tools/quiet-rain-picture-compiler " +
        (directory / "picture.txt").string() + " " + (directory / "picture.raw").string() + " 2>" +
        (directory / "errors.txt").string();
    CompilerRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream errors(directory / "errors.txt");
    run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    return run;
  }
  // Gives an empty string when there is no picture file, so a caller must first make sure that the
  // compile succeeded.
  std::string Output() const {
    std::ifstream output(directory / "picture.raw", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
  }
  // Must stay declared before directory, which is initialised from it.
  const TemporaryDirectory temporary_{"picture-compiler-test"};
  const fs::path directory = temporary_.Path();
};

// 50 lines of 80 cells; every legend character appears, each line starting at another one.
std::vector<std::string> GoodLines() {
  std::vector<std::string> lines;
  for (size_t row = 0; row < 50; ++row) {
    std::string line;
    for (size_t column = 0; column < 80; ++column) line += Legend[(row + column) % 16];
    lines.push_back(line);
  }
  return lines;
}

// Without finalLineFeed only the last line goes unterminated; no lines at all give an empty text
// either way.
std::string Join(const std::vector<std::string>& lines, bool finalLineFeed = true) {
  std::string text;
  for (size_t k = 0; k < lines.size(); ++k) {
    text += lines[k];
    if (k + 1 < lines.size() || finalLineFeed) text += '\n';
  }
  return text;
}

TEST_F(PictureCompiler, WritesOneByteOfTheLegendsValuePerCell) {
  // The last line may end with or without a line feed, and the bytes must be the same.
  for (const bool finalLineFeed : {true, false}) {
    const CompilerRun run = Compile(Join(GoodLines(), finalLineFeed));
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string bytes = Output();
    ASSERT_EQ(bytes.size(), 4000u);
    for (size_t k = 0; k < bytes.size(); ++k) {
      // Byte 85 is row 1, column 5, so its value is 6, the index of 'y' in the legend.
      ASSERT_EQ(static_cast<unsigned char>(bytes[k]), (k / 80 + k % 80) % 16) << "byte " << k;
    }
  }
}

struct BadSource {
  const char* name;
  std::vector<std::string> lines;
  std::string where;  // ":line:column:" as the message must name it
  std::string says;   // a part of the message
};

// Row and column count from 1, as in the compiler's messages. The replacement may be longer than
// the one character it replaces, which lengthens the line.
std::vector<std::string> With(size_t row, size_t column, const std::string& replacement) {
  std::vector<std::string> lines = GoodLines();
  lines[row - 1].replace(column - 1, 1, replacement);
  return lines;
}

TEST_F(PictureCompiler, RefusesABadSourceNamingFileLineAndColumn) {
  std::vector<std::string> shortPicture = GoodLines();
  shortPicture.resize(49);
  std::vector<std::string> longPicture = GoodLines();
  longPicture.push_back(longPicture[0]);
  std::vector<std::string> shortLine = GoodLines();
  shortLine[6].pop_back();
  std::vector<std::string> longLine = GoodLines();
  longLine[11] += ".";
  std::vector<std::string> windowsLines = GoodLines();
  for (std::string& line : windowsLines) line += '\r';
  const BadSource cases[] = {
      {"49 lines", shortPicture, ":50:1:", "49 lines"},
      {"51 lines", longPicture, ":51:1:", "more than 50 lines"},
      {"a line of 79", shortLine, ":7:80:", "79 characters"},
      {"a line of 81", longLine, ":12:81:", "81 characters"},
      {"a letter outside the legend", With(3, 12, "x"), ":3:12:", "unknown character 'x'"},
      {"a blank", With(50, 80, " "), ":50:80:", "unknown character"},
      {"a tab", With(20, 1, "\t"), ":20:1:", "byte 9"},
      {"a character in two bytes", With(9, 40, "\xc3\xa9"), ":9:40:", "byte 195"},
      {"carriage returns", windowsLines, ":1:81:", "81 characters"},
      {"nothing at all", {}, ":1:1:", "0 lines"},
  };
  for (const BadSource& c : cases) {
    SCOPED_TRACE(c.name);
    // A file left from before would make the check that nothing was written fail.
    fs::remove(directory / "picture.raw");
    const CompilerRun run = Compile(Join(c.lines));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.errors.find((directory / "picture.txt").string() + c.where), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(directory / "picture.raw"));
  }
}

TEST_F(PictureCompiler, AFailedCompileLeavesAnEarlierPictureAlone) {
  // Had this compile failed without stopping the test, both outputs could be empty and compare
  // equal.
  ASSERT_EQ(Compile(Join(GoodLines())).status, 0);
  const std::string before = Output();
  EXPECT_NE(Compile(Join(With(1, 1, "?"))).status, 0);
  EXPECT_EQ(Output(), before);
}

}  // namespace
