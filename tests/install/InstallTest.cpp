// The demo as a Unix command: a staged install and the Debian packages hold the program, its ten
// pictures, its manual pages, README and notices under the prefix, and `make uninstall` takes the
// install away again; the installed program and the one taken out of the package play from a
// directory without pictures; the packages name their maintainer from the environment, need
// nothing the demo does not, and lintian finds no fault in them; and a pictures folder that lacks
// one ends in "File not found" when that picture is due, as a run in such a folder always did.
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

// The files under /usr that an install of the demo holds, as relative paths; a package has its
// Debian changelog as well.
std::set<std::string> DemoFiles(bool package) {
  std::set<std::string> files = {"usr/games/quiet-rain",
                                 "usr/share/man/man6/quiet-rain.6.gz",
                                 "usr/share/doc/quiet-rain/README.md",
                                 "usr/share/doc/quiet-rain/copyright",
                                 "usr/share/applications/quiet-rain.desktop",
                                 "usr/share/icons/hicolor/scalable/apps/quiet-rain.svg",
                                 "usr/share/lintian/overrides/quiet-rain"};
  for (const char* name : {"gubbe1", "gubbe2", "gubbe3", "skulle1", "skulle2", "skulle3", "skulle4",
                           "text1", "text2", "text3"}) {
    files.insert(std::string("usr/share/quiet-rain/") + name + ".raw");
  }
  // The pictures and pages that the README links.
  for (const auto& entry : fs::directory_iterator(QUIET_RAIN_SOURCE_DIR "/docs")) {
    files.insert("usr/share/doc/quiet-rain/docs/" + entry.path().filename().string());
  }
  if (package) files.insert("usr/share/doc/quiet-rain/changelog.gz");
  return files;
}

std::set<std::string> CaptureFiles(bool package) {
  std::set<std::string> files = {"usr/bin/quiet-rain-capture",
                                 "usr/share/man/man1/quiet-rain-capture.1.gz",
                                 "usr/share/doc/quiet-rain-capture/copyright",
                                 "usr/share/lintian/overrides/quiet-rain-capture"};
  if (package) files.insert("usr/share/doc/quiet-rain-capture/changelog.gz");
  return files;
}

std::set<std::string> ExpectedFiles() {
  std::set<std::string> files = DemoFiles(false);
#ifdef QUIET_RAIN_HAVE_CAPTURE
  files.merge(CaptureFiles(false));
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
  ExpectPlaysFromAnywhere((stage / "usr/games/quiet-rain").string());
#ifdef QUIET_RAIN_HAVE_CAPTURE
  // The installed capture tool, started in an empty folder, finds the installed pictures.
  const fs::path empty = directory / "empty";
  fs::create_directory(empty);
  const auto [captured, capturedOk] =
      Shell("cd '" + empty.string() + "' && '" + (stage / "usr/bin/quiet-rain-capture").string() +
            "' --screenshot 6:x.png 2>&1");
  EXPECT_TRUE(capturedOk) << captured;
  EXPECT_TRUE(fs::exists(empty / "x.png")) << captured;
#endif
  // The notices that go with every copy: the licence of our code and the fonts' terms.
  std::ifstream copyrightFile(stage / "usr/share/doc/quiet-rain/copyright");
  const std::string copyright((std::istreambuf_iterator<char>(copyrightFile)),
                              std::istreambuf_iterator<char>());
  EXPECT_NE(copyright.find("Copyright: 2026 Vortalune\nLicense: Expat"), std::string::npos);
  EXPECT_NE(copyright.find("Copyright © 2000, 2001 by Dmitry Bolkhovityanov."), std::string::npos);

  const auto [removed, uninstalled] =
      Shell("make -s -C '" QUIET_RAIN_SOURCE_DIR "' uninstall BUILD='" QUIET_RAIN_BUILD_DIR
            "' DESTDIR='" +
            stage.string() + "' 2>&1");
  ASSERT_TRUE(uninstalled) << removed;
  EXPECT_EQ(FilesUnder(stage), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(stage / "usr/share/quiet-rain"));
  EXPECT_FALSE(fs::exists(stage / "usr/share/doc/quiet-rain"));
}

// The files a package holds, as relative paths, from `dpkg-deb -c`.
std::set<std::string> PackageFiles(const std::string& deb) {
  std::set<std::string> listed;
  const auto [contents, listedOk] = Shell("dpkg-deb -c " + deb);
  EXPECT_TRUE(listedOk);
  std::istringstream lines(contents);
  for (std::string line; std::getline(lines, line);) {
    const size_t path = line.find("./");
    if (line[0] == '-' && path != std::string::npos) listed.insert(line.substr(path + 2));
  }
  return listed;
}

std::string Field(const std::string& deb, const char* field) {
  return Shell("dpkg-deb -f " + deb + " " + field).first;
}

// The names of the packages in a Depends field, without their versions.
std::set<std::string> DependedOn(const std::string& depends) {
  std::set<std::string> names;
  std::istringstream field(depends);
  for (std::string item; std::getline(field, item, ',');) {
    const size_t start = item.find_first_not_of(' ');
    const size_t end = item.find_first_of(" (\n", start);
    names.insert(item.substr(start, end - start));
  }
  return names;
}

TEST_F(Install, ThePackagesHoldTheInstallAndTheirProgramPlaysFromAnywhere) {
  const auto [log, packed] =
      Shell("DEBFULLNAME='Pat Packager' DEBEMAIL=pat@example.org '" CPACK_COMMAND
            "' -G DEB --config '" QUIET_RAIN_BUILD_DIR "/CPackConfig.cmake' -B '" +
            directory.string() + "' 2>&1");
  ASSERT_TRUE(packed) << log;
  const fs::path package = directory / "quiet-rain_1.0.0_amd64.deb";
  ASSERT_TRUE(fs::exists(package)) << log;
  const std::string deb = "'" + package.string() + "'";

  EXPECT_EQ(PackageFiles(deb), DemoFiles(true));
  EXPECT_EQ(Field(deb, "Package"), "quiet-rain\n");
  EXPECT_EQ(Field(deb, "Version"), "1.0.0\n");
  EXPECT_EQ(Field(deb, "Section"), "games\n");
  EXPECT_EQ(Field(deb, "Maintainer"), "Pat Packager <pat@example.org>\n");
  // The demo needs the C and C++ libraries alone, as dpkg-shlibdeps finds them (and, in the
  // sanitizer build's tree, the sanitizers' own runtimes).
  std::set<std::string> demoNeeds = {"libc6", "libgcc-s1", "libstdc++6"};
#ifdef QUIET_RAIN_SANITIZED
  demoNeeds.merge(std::set<std::string>{"libasan8", "libubsan1"});
#endif
  EXPECT_EQ(DependedOn(Field(deb, "Depends")), demoNeeds);
  EXPECT_NE(Field(deb, "Description").find("Forty ticks of quiet rain"), std::string::npos);
  std::vector<std::string> debs = {deb};

#ifdef QUIET_RAIN_HAVE_CAPTURE
  const std::string capture =
      "'" + (directory / "quiet-rain-capture_1.0.0_amd64.deb").string() + "'";
  EXPECT_EQ(PackageFiles(capture), CaptureFiles(true));
  EXPECT_EQ(Field(capture, "Maintainer"), "Pat Packager <pat@example.org>\n");
  const std::set<std::string> captureNeeds = DependedOn(Field(capture, "Depends"));
  for (const char* needed : {"quiet-rain", "console-setup-linux", "libpng16-16", "libvterm0"}) {
    EXPECT_TRUE(captureNeeds.contains(needed)) << needed;
  }
  debs.push_back(capture);
#endif

  // Where lintian is installed (make test installs it), it finds no error, warning or pedantic
  // note beyond what the packages' own overrides explain. (Its informational tags are clean in a
  // g++ build too; clang fortifies fewer calls, and lintian notes that as information.)
  if (Shell("command -v lintian").second) {
    std::string all;
    for (const std::string& file : debs) all += " " + file;
    const auto [found, linted] = Shell("lintian --pedantic" + all + " 2>&1");
    EXPECT_TRUE(linted) << found;
    std::istringstream lines(found);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ") || line.starts_with("P: "))
          << line;
    }
  }

  const fs::path unpacked = directory / "unpacked";
  ASSERT_TRUE(Shell("dpkg-deb -x " + deb + " '" + unpacked.string() + "'").second);
  ExpectPlaysFromAnywhere((unpacked / "usr/games/quiet-rain").string());
}

// Without a maintainer in the environment no package is made, rather than one in an invented
// name.
TEST_F(Install, NoPackageWithoutAMaintainer) {
  const auto [log, packed] =
      Shell("env -u DEBFULLNAME -u DEBEMAIL -u NAME -u EMAIL '" CPACK_COMMAND
            "' -G DEB --config '" QUIET_RAIN_BUILD_DIR "/CPackConfig.cmake' -B '" +
            directory.string() + "' 2>&1");
  EXPECT_FALSE(packed);
  EXPECT_NE(log.find("the maintainer is unknown"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(directory / "quiet-rain_1.0.0_amd64.deb"));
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
