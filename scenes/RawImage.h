// The picture loader: copies one .raw picture file, one attribute byte per cell in row order,
// into CellBuffer. The file is opened, read whole and closed within one call; nothing is cached.
#pragma once

#include <string_view>

// Replaces CellBuffer entries 1 to min(L, 4000) with the bytes of the file `name`, where L is the
// file's length. A file that cannot be read, or that holds the byte 26, stops the program through
// StopWithError and leaves CellBuffer as it was.
void LoadRawImage(std::string_view name);
