// The built capture program as a user calls it: a wrong command line gets a message and status 2
// before anything runs; a good one runs the whole demo, finds the pictures as the demo does and
// says how the demo ended; a run that the demo ends in an error fails and leaves no file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Command.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

class CaptureProgram : public ::testing::Test {
 protected:
  // Runs the capture program in `workingDirectory` with its output in files of the test's own.
  ProgramRun Run(const std::vector<std::string>& arguments,
                 const std::string& workingDirectory) const {
    return RunProgram(std::string(QUIET_RAIN_BUILD_DIR) + "/quiet-rain-capture", arguments,
                      workingDirectory, directory_);
  }

  const TemporaryDirectory temporary_{"capture-program"};
  const std::string directory_ = temporary_.Path();
};

TEST_F(CaptureProgram, WrongArgumentsGetAMessageAndStatusTwo) {
  const std::string shot = directory_ + "/never.png";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--key", "1:Hyper"}, "--key \"1:Hyper\": \"Hyper\" is not a key"},
      {{"--key", "soon:2"}, "--key \"soon:2\": \"soon\" is not a time in seconds"},
      {{"--key"}, "--key needs a value"},
      {{"--screenshot", shot}, "--screenshot \"" + shot + "\": expected SECONDS:FILE.png"},
      {{"--screenshot", "later:" + shot}, "\"later\" is not a time in seconds"},
      {{"--screenshot", "5:" + directory_ + "/shot.gif"}, "the file name must end in .png"},
      {{"--screenshot", "5:" + shot, "--colour"}, "unknown argument \"--colour\""},
      {{"--screenshot", "5:" + shot, "later.png"}, "extra operand \"later.png\""},
  };
  for (const auto& [arguments, message] : cases) {
    const ProgramRun run = Run(arguments, PicturesDirectory());
    EXPECT_EQ(run.status, 2) << message;
    EXPECT_EQ(run.standardError.rfind("quiet-rain-capture: ", 0), 0u) << run.standardError;
    EXPECT_NE(run.standardError.find(message), std::string::npos) << run.standardError;
    EXPECT_NE(run.standardError.find("usage: quiet-rain-capture"), std::string::npos);
    EXPECT_EQ(run.standardOutput, "") << "nothing ran";
  }
  EXPECT_FALSE(std::ifstream(shot).good()) << "no screenshot after a wrong command line";
}

TEST_F(CaptureProgram, AWholeRunSaysHowTheDemoEnded) {
  const std::string cast = directory_ + "/demo.cast";
  const std::string shot = directory_ + "/end.png";
  const ProgramRun run = Run({"--cast", cast, "--screenshot", "1000:" + shot}, PicturesDirectory());
  EXPECT_EQ(run.status, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput.rfind("demo ended with status 0 after ", 0), 0u)
      << run.standardOutput;
  EXPECT_NE(run.standardOutput.find(" s of virtual time\n"), std::string::npos)
      << run.standardOutput;
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(ReadWholeFile(cast).rfind("{\"version\": 2, \"width\": 80, \"height\": 50", 0), 0u);
  EXPECT_EQ(ReadWholeFile(shot).substr(1, 3), "PNG");
}

// Started in a folder without pictures and without --pictures, the tool finds the build's own
// pictures beside it, as the demo does, and the files it is told to write land where it was
// started.
TEST_F(CaptureProgram, ItFindsItsOwnPicturesAndWritesWhereItWasStarted) {
  const ProgramRun run = Run({"--screenshot", "6:guy.png"}, directory_);
  EXPECT_EQ(run.status, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput.rfind("demo ended with status 0 after ", 0), 0u)
      << run.standardOutput;
  EXPECT_EQ(ReadWholeFile(directory_ + "/guy.png").substr(1, 3), "PNG");
}

// A folder without the pictures: the demo stops with its error report and status 255, and the
// capture fails with it and writes none of its files.
TEST_F(CaptureProgram, TheDemosOwnErrorFailsTheCaptureAndLeavesNoFile) {
  const std::string empty = directory_ + "/empty";
  std::filesystem::create_directory(empty);
  const ProgramRun run = Run({"--pictures", empty, "--screenshot", "6:x.png", "--cast", "x.cast",
                              "--terminal-screenshot", "6:t.png", "--animation", "x.gif"},
                             directory_);
  EXPECT_EQ(run.status, 1) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_NE(run.standardError.find("File not found"), std::string::npos) << run.standardError;
  EXPECT_NE(run.standardError.find("quiet-rain-capture: the demo ended in an error (status 255)"),
            std::string::npos)
      << run.standardError;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"empty", "stderr.txt", "stdout.txt"}));
}

TEST_F(CaptureProgram, AnUnreadablePicturesFolderIsRefused) {
  const ProgramRun run = Run({"--pictures", directory_ + "/none"}, directory_);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.standardError.rfind("quiet-rain-capture: cannot read pictures from ", 0), 0u)
      << run.standardError;
}

TEST_F(CaptureProgram, AFileThatCannotBeWrittenIsAFailure) {
  const std::string missing = directory_ + "/missing";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--cast", missing + "/demo.cast"},
       "cannot write " + missing + "/demo.cast: No such file or directory"},
      {{"--screenshot", "3:" + missing + "/shot.png"}, "cannot write " + missing + "/shot.png"},
      {{"--animation", missing + "/demo.gif"}, "cannot write " + missing + "/demo.gif: "},
  };
  for (const auto& [arguments, message] : cases) {
    const ProgramRun run = Run(arguments, PicturesDirectory());
    EXPECT_EQ(run.status, 1) << message;
    EXPECT_EQ(run.standardError.rfind("quiet-rain-capture: " + message, 0), 0u)
        << run.standardError;
    EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1)
        << run.standardError;
  }
}

}  // namespace
