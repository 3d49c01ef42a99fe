// The whole demo played in a test's child process with its picture loader watched: every picture
// file it opens is noted with the moment, so that a test knows when each scene started, to the
// millisecond, however its output reached the terminal. The moment it ended is noted too.
#pragma once

#include <string>
#include <vector>

#include "raster/VgaRaster.h"
#include "terminal/View.h"

// Seconds on the monotonic clock, which the child and the test share.
double MonotonicNow();

struct Opened {
  double atSeconds;
  std::string name;  // the picture's file name, or "end" for the moment the demo ended
};

// In the child: plays the demo on its controlling terminal in `view`, the pixel view drawn with
// `glyphs`, noting the opens and the end in `logPath`; returns the demo's exit status.
int PlayWatched(const std::string& logPath, ViewChoice view, GlyphTable glyphs = {});

// What the child noted, in order.
std::vector<Opened> ReadOpens(const std::string& logPath);

// The moment of the first open of `name` (or of "end"), or of the last before `before`; -1 when
// there is none.
double FirstOpen(const std::vector<Opened>& opens, const std::string& name);
double LastOpenBefore(const std::vector<Opened>& opens, const std::string& name, double before);
