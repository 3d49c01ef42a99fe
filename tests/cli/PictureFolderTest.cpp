// Where the pictures are read from: the choice as a table of cases, the program's own folders,
// and the look at a folder's files.
#include "cli/PictureFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TemporaryDirectory.h"

namespace {

// A given option is taken as it stands, even if its folder holds no picture. Without one, pictures
// in the current directory give an empty string; otherwise the first of the program's own folders
// marked true is chosen, and with none marked the answer is empty again.
TEST(PictureFolder, TheChoiceGoesFromTheOptionToTheCurrentDirectoryToTheProgramsOwn) {
  const std::vector<PictureFolder> installed = {{"/usr/share/quiet-rain", true},
                                                {"/usr/bin/pictures", false}};
  // The first folder is marked false here and the second true, so this list proves that the search
  // goes on past a folder without pictures.
  const std::vector<PictureFolder> buildTree = {{"/src/share/quiet-rain", false},
                                                {"/src/build/pictures", true}};
  const std::vector<PictureFolder> neither = {{"/opt/share/quiet-rain", false},
                                              {"/opt/bin/pictures", false}};
  struct Case {
    const char* name;
    std::optional<std::string> given;
    bool currentHolds;
    std::vector<PictureFolder> own;
    std::string chosen;  // empty: the current directory
  };
  const Case cases[] = {
      {"the option wins over pictures here", "/mine", true, installed, "/mine"},
      {"the option even where it holds none", "/empty", false, installed, "/empty"},
      {"pictures here, as make run has them", std::nullopt, true, installed, ""},
      {"none here: the installed folder", std::nullopt, false, installed, "/usr/share/quiet-rain"},
      {"none here: the build tree's", std::nullopt, false, buildTree, "/src/build/pictures"},
      {"none anywhere: here, to end in File not found", std::nullopt, false, neither, ""},
      {"the program's folder unknown", std::nullopt, false, {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePictureFolder(c.given, c.currentHolds, c.own), c.chosen) << c.name;
  }
}

TEST(PictureFolder, TheProgramsOwnFoldersLieBesideItsBinFolderAndInItsBuildTree) {
  // The share folder hangs on the parent of the given folder, the pictures folder on the given
  // folder itself: /usr/bin gives /usr/share/quiet-rain and /usr/bin/pictures.
  EXPECT_EQ(OwnPictureFolders("/usr/bin"),
            (std::vector<std::string>{"/usr/share/quiet-rain", "/usr/bin/pictures"}));
  EXPECT_EQ(OwnPictureFolders("/home/ann/quiet-rain/build"),
            (std::vector<std::string>{"/home/ann/quiet-rain/share/quiet-rain",
                                      "/home/ann/quiet-rain/build/pictures"}));
  // An unknown program folder must give no folders at all, not paths built from an empty string
  // such as "/pictures".
  EXPECT_EQ(OwnPictureFolders(""), std::vector<std::string>{});
  EXPECT_EQ(PictureSearchText("/home/ann", {"/usr/share/quiet-rain", "/usr/bin/pictures"}),
            "the current directory (/home/ann), /usr/share/quiet-rain, /usr/bin/pictures");
}

class PictureFiles : public InTemporaryDirectory {};

// Only a regular file of one of the names counts: not a folder of that name, nor another file.
TEST_F(PictureFiles, AFolderHoldsAPictureWhenOneOfTheNamesIsAFileInIt) {
  const std::vector<std::string_view> names = {"gubbe1.raw", "text3.raw"};
  EXPECT_FALSE(HoldsAnyOf(directory.string(), names));
  std::filesystem::create_directory(directory / "gubbe1.raw");
  // The unnamed stream is closed at the end of the statement, so the file is on the disk before
  // the next check looks for it.
  std::ofstream(directory / "other.raw") << "x";
  EXPECT_FALSE(HoldsAnyOf(directory.string(), names));
  std::ofstream(directory / "text3.raw") << "x";
  EXPECT_TRUE(HoldsAnyOf(directory.string(), names));
  // A folder that does not exist must give a plain false, not an exception.
  EXPECT_FALSE(HoldsAnyOf((directory / "missing").string(), names));
}

TEST(PictureFolder, TheProgramsFolderIsFoundFromTheSystem) {
  // The test program's own folder: the build's tests folder.
  EXPECT_EQ(ExecutableDirectory("ignored"), std::string(QUIET_RAIN_BUILD_DIR) + "/tests");
}

}  // namespace
