// Where the demo finds its ten pictures. A DOS demo was started in its own folder; a Unix command
// is started from anywhere, so the folder is chosen at start and made the current directory, and
// the scenes go on reading their pictures by name from there. The choice is a pure function; the
// looking at folders is at the edge, in FindPictureFolder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A folder the demo may read its pictures from, and whether it holds any of them.
struct PictureFolder {
  std::string path;
  bool holdsAPicture = false;
};

// The program's own picture folders for a program in `executableDirectory`, in the order they are
// tried: beside an installed bin/, then beside the program in its build tree. None when the
// program's folder is unknown (empty).
std::vector<std::string> OwnPictureFolders(const std::string& executableDirectory);

// The folder to read from: `given` (--pictures) when there is one; else the current directory
// when it holds a picture; else the first of the program's own folders that does. Empty means
// the current directory, where a missing picture ends the demo in "File not found" as it always
// has.
std::string ChoosePictureFolder(const std::optional<std::string>& given, bool currentHoldsAPicture,
                                const std::vector<PictureFolder>& ownFolders);

// The places the pictures are looked for, for messages: the current directory `current`, then
// the program's own folders, each with its control bytes escaped (pc/EscapedText.h).
std::string PictureSearchText(const std::string& current,
                              const std::vector<std::string>& ownFolders);

// Whether `folder` holds any of the files `names`.
bool HoldsAnyOf(const std::string& folder, const std::vector<std::string_view>& names);

// The folder of the running program, from the system or, failing that, from `argv0`; empty when
// neither tells.
std::string ExecutableDirectory(const char* argv0);

// What entering the picture folder came to: an error that stops the program before it starts,
// or, for the messages of a picture that cannot be read, how the pictures were looked for. The
// folders they name are escaped, ready for standard error.
struct PictureFolderEntry {
  std::string error;
  std::string search;  // for example "pictures are looked for in the current directory (...)"
};

// Chooses the picture folder for `given` and the program started as `argv0`, and makes it the
// current directory. No error when no folder holds a picture: the demo then runs in the current
// directory, as it always has, and ends in "File not found" when the first picture is due.
PictureFolderEntry EnterPictureFolder(const std::optional<std::string>& given, const char* argv0,
                                      const std::vector<std::string_view>& names);
