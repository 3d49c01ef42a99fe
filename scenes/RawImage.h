// The picture loader: copies one .raw picture file, one attribute byte per cell in row order,
// into CellBuffer. The file is opened, read whole and closed within one call; nothing is cached.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// Replaces CellBuffer entries 1 to min(L, 4000) with the bytes of the file `name`, where L is the
// file's length. A file that cannot be read, or that holds the byte 26, stops the program through
// StopWithError and leaves CellBuffer as it was.
void LoadRawImage(std::string_view name);

// How the pictures were looked for ("pictures are looked for in ..."), said on the standard error
// stream after the report of a picture that cannot be read, with the file, its folder and why. It
// is written as it is: the folders it names come escaped (see cli/PictureFolder.h).
void DescribePictureSearch(std::string text);

// How the loader reaches the file system: an open and a read with the system's meaning, results
// and errno. The loader uses the system's own calls; a test may put others in, to make either
// fail with the errno it chooses (the demo itself never changes them).
struct PictureFileAccess {
  int (*open)(const char* path, int flags) = nullptr;
  ssize_t (*read)(int descriptor, void* bytes, size_t count) = nullptr;
};

// The system's open and read.
PictureFileAccess SystemPictureFileAccess();
// The loader uses `access` from now on; returns the access it used before.
PictureFileAccess UsePictureFileAccess(const PictureFileAccess& access);
