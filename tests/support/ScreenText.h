// The emulated screen as rows of text, so that tests can state golden screens as row strings.
#pragma once

#include <string>
#include <vector>

#include "pc/TextScreen.h"

// The character bytes of each row of the current mode, with trailing blanks removed.
std::vector<std::string> ScreenRows(const TextScreen& screen);

// The foreground colour of each cell of each row as one hexadecimal digit ("0" to "F").
std::vector<std::string> ForegroundRows(const TextScreen& screen);

// Where the pictures are built, for tests that run scenes in the simulated back end.
std::string PicturesDirectory();
