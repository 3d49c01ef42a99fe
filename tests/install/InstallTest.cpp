// The demo as a Unix command: a staged install and the Debian package hold the program, its ten
// pictures, its manual pages and README under the prefix; the installed program and the one
// taken out of the package play from a directory without pictures; and a pictures folder that
// lacks one ends in "File not found" when that picture is due, as a run in such a folder always
// did.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Command.h"
#include "tests/support/Pty.h"
#include "tests/support/TemporaryDirectory.h"
#include "tools/VtermScreen.h"

namespace {

namespace fs = std::filesystem;

constexpr double WaitSeconds = 10.0;  // generous for a sanitizer build on a busy machine

// Runs a shell command; its standard output, and whether it exited with 0.
std::pair<std::string, bool> Shell(const std::string& command) {
  const CommandResult result = RunCommand(command);
  return {result.output, result.Succeeded()};
}

// The files under /usr that an install holds, as relative paths.
std::set<std::string> ExpectedFiles() {
  std::set<std::string> files = {"usr/bin/quiet-rain", "usr/share/man/man6/quiet-rain.6",
                                 "usr/share/doc/quiet-rain/README.md"};
  for (const char* name : {"gubbe1", "gubbe2", "gubbe3", "skulle1", "skulle2", "skulle3", "skulle4",
                           "text1", "text2", "text3"}) {
    files.insert(std::string("usr/share/quiet-rain/") + name + ".raw");
  }
#ifdef QUIET_RAIN_HAVE_CAPTURE
  files.insert("usr/bin/quiet-rain-capture");
  files.insert("usr/share/man/man1/quiet-rain-capture.1");
#endif
  return files;
}

std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files.insert(fs::relative(entry.path(), root).string());
    }
  }
  return files;
}

// Starts `binary` in an empty working directory of its own, plays into the guy and stops it with
// a key: the pictures were found when the first frame shows the stage (the curtains' red at the
// top left) and no report came.
void ExpectPlaysFromAnywhere(const std::string& binary) {
  PtyOptions options;
  options.binary = binary;
  options.linkPictures = false;
  options.searchOwnPictures = true;
  PtyProcess pty(options);
  ASSERT_TRUE(pty.WaitForOutput("Enter your choise:", WaitSeconds)) << pty.Output();
  ASSERT_TRUE(pty.Send("2"));
  const auto curtainsShow = [&](const std::string& output) {
    VtermScreen screen(options.rows, options.columns);
    screen.Feed(output);
    const int topLeft = screen.At(1, 1).paper.vga;
    return screen.OnAlternateScreen() && (topLeft == 4 || topLeft == 12);
  };
  EXPECT_TRUE(pty.WaitFor(curtainsShow, WaitSeconds)) << "no stage on the screen";
  EXPECT_EQ(pty.Output().find("File not found"), std::string::npos);
  ASSERT_TRUE(pty.Send("x"));
  const std::optional<int> status = pty.WaitForExit(WaitSeconds);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
}

class Install : public InTemporaryDirectory {};

TEST_F(Install, AStagedInstallHoldsItsFilesAndPlaysFromAnywhere) {
  const fs::path stage = directory / "stage";
  const auto [log, installed] =
      Shell("DESTDIR='" + stage.string() +
            "' '" CMAKE_COMMAND "' --install '" QUIET_RAIN_BUILD_DIR "' --prefix /usr 2>&1");
  ASSERT_TRUE(installed) << log;
  EXPECT_EQ(FilesUnder(stage), ExpectedFiles());
  ExpectPlaysFromAnywhere((stage / "usr/bin/quiet-rain").string());
}

TEST_F(Install, ThePackageHoldsTheInstallAndItsProgramPlaysFromAnywhere) {
  const auto [log, packed] = Shell("'" CPACK_COMMAND "' -G DEB --config '" QUIET_RAIN_BUILD_DIR
                                   "/CPackConfig.cmake' -B '" +
                                   directory.string() + "' 2>&1");
  ASSERT_TRUE(packed) << log;
  const fs::path package = directory / "quiet-rain_1.0.0_amd64.deb";
  ASSERT_TRUE(fs::exists(package)) << log;
  const std::string deb = "'" + package.string() + "'";

  std::set<std::string> listed;
  const auto [contents, listedOk] = Shell("dpkg-deb -c " + deb);
  ASSERT_TRUE(listedOk);
  std::istringstream lines(contents);
  for (std::string line; std::getline(lines, line);) {
    const size_t path = line.find("./");
    if (line[0] == '-' && path != std::string::npos) listed.insert(line.substr(path + 2));
  }
  EXPECT_EQ(listed, ExpectedFiles());

  EXPECT_EQ(Shell("dpkg-deb -f " + deb + " Package").first, "quiet-rain\n");
  EXPECT_EQ(Shell("dpkg-deb -f " + deb + " Version").first, "1.0.0\n");
  EXPECT_EQ(Shell("dpkg-deb -f " + deb + " Section").first, "games\n");
  // The libraries the program links, found by dpkg-shlibdeps.
  EXPECT_NE(Shell("dpkg-deb -f " + deb + " Depends").first.find("libc6"), std::string::npos);
  EXPECT_NE(Shell("dpkg-deb -f " + deb + " Description").first.find("Forty ticks of quiet rain"),
            std::string::npos);

  const fs::path unpacked = directory / "unpacked";
  ASSERT_TRUE(Shell("dpkg-deb -x " + deb + " '" + unpacked.string() + "'").second);
  ExpectPlaysFromAnywhere((unpacked / "usr/bin/quiet-rain").string());
}

// A folder with every picture but the guy's second frame: the guy's first frame shows, and the
// second ends the demo in "File not found", half a second in.
TEST_F(Install, APicturesFolderLackingAPictureEndsInFileNotFoundWhenItIsDue) {
  const fs::path pictures = directory / "pictures";
  fs::create_directory(pictures);
  for (const auto& entry : fs::directory_iterator(QUIET_RAIN_BUILD_DIR "/pictures")) {
    if (entry.path().filename() != "gubbe2.raw") {
      fs::copy_file(entry.path(), pictures / entry.path().filename());
    }
  }
  PtyOptions options;
  options.linkPictures = false;
  options.searchOwnPictures = true;  // the demo is told where by the option below
  options.stderrToFile = true;
  options.arguments = {"--pictures", pictures.string()};
  PtyProcess pty(options);
  ASSERT_TRUE(pty.WaitForOutput("Enter your choise:", WaitSeconds)) << pty.Output();
  ASSERT_TRUE(pty.Send("2"));
  ASSERT_TRUE(pty.WaitForOutput("File not found in module ", WaitSeconds)) << pty.Output();
  std::optional<int> status;
  for (int attempt = 0; attempt < 50 && !status; ++attempt) {
    ASSERT_TRUE(pty.Send(" "));
    status = pty.WaitForExit(0.1);
  }
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 255) << DescribeStatus(*status);
  // After the terminal is given back, standard error says which file, where, and why.
  std::ifstream standardError(pty.StderrFile());
  const std::string said((std::istreambuf_iterator<char>(standardError)),
                         std::istreambuf_iterator<char>());
  const std::string folder = fs::canonical(pictures).string();
  EXPECT_EQ(said,
            "File not found in module QRAIN    at address 1A2F:0E0A\n"
            "quiet-rain: cannot read gubbe2.raw in " +
                folder + ": No such file or directory; pictures are read from " +
                pictures.string() + ", as --pictures asks\n");
}

}  // namespace
