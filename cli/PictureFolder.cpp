// The picture folder: the choice, and the few file-system calls it needs.
#include "cli/PictureFolder.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/EscapedText.h"

namespace {

// Decides which folder the pictures are read from and makes it the current directory.
// EnterPictureFolder drives the rest: a given folder is entered at once, otherwise the program's
// own folders are derived from where it runs, checked for pictures, and passed to
// ChoosePictureFolder. The helpers that build and choose paths touch no files. The working
// directory is the one piece of process-wide state changed, so relative paths mean something else
// afterwards.
std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsRegularFile(const std::string& path) {
  // stat follows symbolic links, so a link to a picture counts while a folder of that name does
  // not.
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::vector<std::string> OwnPictureFolders(const std::string& executableDirectory) {
  if (executableDirectory.empty()) return {};
  // For "/usr/bin" this gives "/usr/share/quiet-rain" and "/usr/bin/pictures".
  return {Parent(executableDirectory) + "/share/quiet-rain", executableDirectory + "/pictures"};
}

std::string ChoosePictureFolder(const std::optional<std::string>& given, bool currentHoldsAPicture,
                                const std::vector<PictureFolder>& ownFolders) {
  if (given) return *given;
  if (currentHoldsAPicture) return "";
  for (const PictureFolder& folder : ownFolders) {
    if (folder.holdsAPicture) return folder.path;
  }
  return "";
}

std::string PictureSearchText(const std::string& current,
                              const std::vector<std::string>& ownFolders) {
  std::string text = "the current directory (" + EscapedText(current) + ")";
  for (const std::string& folder : ownFolders) {
    text += ", " + EscapedText(folder);
  }
  return text;
}

bool HoldsAnyOf(const std::string& folder, const std::vector<std::string_view>& names) {
  for (const std::string_view name : names) {
    // An empty folder would turn into a path from the root, so the current directory has to be
    // passed as ".".
    if (IsRegularFile(folder + "/" + std::string(name))) return true;
  }
  return false;
}

std::string ExecutableDirectory(const char* argv0) {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) {
    return Parent(std::string(path, static_cast<size_t>(length)));
  }
  // Without /proc: a program started by a path (not found on PATH) tells its folder itself.
  if (argv0 != nullptr && std::strchr(argv0, '/') != nullptr && realpath(argv0, path) != nullptr) {
    return Parent(path);
  }
  return "";
}

PictureFolderEntry EnterPictureFolder(const std::optional<std::string>& given, const char* argv0,
                                      const std::vector<std::string_view>& names) {
  PictureFolderEntry entry;
  if (given) {
    if (chdir(given->c_str()) != 0) {
      entry.error = "quiet-rain: cannot read pictures from " + EscapedText(*given) + ": " +
                    std::strerror(errno);
    }
    entry.search = "pictures are read from " + EscapedText(*given) + ", as --pictures asks";
    return entry;
  }
  const std::vector<std::string> ownPaths = OwnPictureFolders(ExecutableDirectory(argv0));
  char current[PATH_MAX];
  // The current directory is read before any chdir below, so the message names the folder the
  // program was started in.
  entry.search = "pictures are looked for in " +
                 PictureSearchText(getcwd(current, sizeof current) ? current : ".", ownPaths);
  const bool currentHolds = HoldsAnyOf(".", names);
  std::vector<PictureFolder> own;
  for (const std::string& path : ownPaths) {
    // When the current directory already holds a picture, the own folders are not looked at, since
    // it wins over them anyway.
    own.push_back(PictureFolder{path, !currentHolds && HoldsAnyOf(path, names)});
  }
  const std::string folder = ChoosePictureFolder(std::nullopt, currentHolds, own);
  // An empty choice means staying where we are, so no chdir is tried.
  if (!folder.empty() && chdir(folder.c_str()) != 0) {
    entry.error = "quiet-rain: cannot read pictures from " + EscapedText(folder) + ": " +
                  std::strerror(errno);
  }
  return entry;
}
