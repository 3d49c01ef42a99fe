// The picture loader. The byte count is a signed 16-bit number, so a picture file holds at most
// 32767 bytes; the loader reads the whole file in one request into its contents buffer, closes
// the file, and only then copies into CellBuffer, so every failure leaves the buffer untouched.
#include "scenes/RawImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "pc/EscapedText.h"

namespace {

constexpr int16_t MaxFileBytes = 32767;
// In sequential text input this byte marks the end of the data, so a picture cannot hold it.
constexpr uint8_t EndOfFileMark = 26;

// The loader's working state; every call overwrites it.
std::array<uint8_t, MaxFileBytes> contents{};

int SystemOpen(const char* path, int flags) { return open(path, flags); }

ssize_t SystemRead(int descriptor, void* bytes, size_t count) {
  return read(descriptor, bytes, count);
}

constexpr PictureFileAccess SystemFiles{SystemOpen, SystemRead};

// The calls the loader makes on the picture files.
PictureFileAccess fileAccess = SystemFiles;

// How the pictures were looked for, said after a picture's failure; empty when nobody said.
std::string pictureSearch;

std::string CurrentDirectory() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string(".");
}

// Stops with `code`, telling on the standard error stream which picture failed, where, and why;
// the folder's name, which anyone may have chosen, with its control bytes escaped.
[[noreturn]] void Stop(ErrorCode code, const std::string& name, const std::string& why) {
  std::string line = "quiet-rain: cannot read " + EscapedText(name) + " in " +
                     EscapedText(CurrentDirectory()) + ": " + why;
  if (!pictureSearch.empty()) {
    line += "; " + pictureSearch;
  }
  ExplainNextStop(std::move(line));
  StopWithError(code);
}

// Whether the directory part of `name` (everything before its last '/') exists as a directory.
// A name without one lies in the current directory, which always counts as present.
bool DirectoryPartExists(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) {
    return true;
  }
  const std::string directory = slash == 0 ? std::string("/") : name.substr(0, slash);
  struct stat status {};
  return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

ErrorCode OpenFailure(int error, const std::string& name) {
  switch (error) {
    case ENOENT:
      return DirectoryPartExists(name) ? ErrorCode::FileNotFound : ErrorCode::PathNotFound;
    case ENOTDIR: return ErrorCode::PathNotFound;
    case EMFILE:
    case ENFILE: return ErrorCode::TooManyFiles;
    case EAGAIN:  // a mandatory lock or a lease held by another process
    case ETXTBSY: return ErrorCode::PermissionDenied;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EIO: return ErrorCode::PathFileAccessError;
    default: return ErrorCode::FileNotFound;
  }
}

ErrorCode ReadFailure(int error) {
  // EAGAIN and EWOULDBLOCK may be one value; a read refused for a lock gives it.
  return error == EAGAIN || error == EWOULDBLOCK ? ErrorCode::PermissionDenied
                                                 : ErrorCode::PathFileAccessError;
}

[[noreturn]] void CloseAndStop(int descriptor, ErrorCode code, const std::string& name,
                               const std::string& why) {
  close(descriptor);
  Stop(code, name, why);
}

// Reads up to `wanted` bytes into the contents buffer, carrying on after a short read; returns
// the count read, which is below `wanted` only when the file ended early.
int16_t ReadContents(int descriptor, int16_t wanted, const std::string& name) {
  int16_t count = 0;
  while (count < wanted) {
    const ssize_t got =
        fileAccess.read(descriptor, contents.data() + count, static_cast<size_t>(wanted - count));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      const int error = errno;
      CloseAndStop(descriptor, ReadFailure(error), name, std::strerror(error));
    }
    if (got == 0) {
      break;
    }
    count = static_cast<int16_t>(count + got);
  }
  return count;
}

}  // namespace

PictureFileAccess SystemPictureFileAccess() { return SystemFiles; }

void DescribePictureSearch(std::string text) { pictureSearch = std::move(text); }

PictureFileAccess UsePictureFileAccess(const PictureFileAccess& access) {
  const PictureFileAccess before = fileAccess;
  fileAccess = access;
  return before;
}

void LoadRawImage(std::string_view name) {
  const std::string path(name);
  // Opened without waiting, so that a FIFO or a device under a picture's name cannot hang the
  // demo; such a name is refused below as not a regular file.
  int descriptor = -1;
  do {
    descriptor = fileAccess.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    const int error = errno;
    Stop(OpenFailure(error, path), path, std::strerror(error));
  }

  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    CloseAndStop(descriptor, ErrorCode::PathFileAccessError, path, "not a regular file");
  }
  if (status.st_size > MaxFileBytes) {
    CloseAndStop(descriptor, ErrorCode::Overflow, path,
                 std::to_string(status.st_size) + " bytes, more than a picture can be");
  }
  const auto length = static_cast<int16_t>(status.st_size);
  const int16_t count = ReadContents(descriptor, length, path);
  close(descriptor);

  // A byte 26 ends the data early, and a file that shrank since its length was taken ends it
  // early too: either way fewer than the requested bytes arrive.
  const auto begin = contents.cbegin();
  const auto end = begin + count;
  if (count < length) {
    Stop(ErrorCode::InputPastEndOfFile, path, "it ended before its length was read");
  }
  if (std::find(begin, end, EndOfFileMark) != end) {
    Stop(ErrorCode::InputPastEndOfFile, path, "it holds the byte 26, which ends a file's data");
  }

  const int16_t n = count;
  for (int16_t i = 1; i <= n; ++i) {
    if (i > CellCount) {
      return;
    }
    CellBuffer[static_cast<size_t>(i)] = contents[static_cast<size_t>(i - 1)];
  }
}
