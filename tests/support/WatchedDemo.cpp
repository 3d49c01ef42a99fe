// The watched demo: the picture loader's open wrapped so that it notes each file first.
#include "tests/support/WatchedDemo.h"

#include <time.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "platform/TerminalBackEnd.h"
#include "scenes/RawImage.h"
#include "sequencer/Demo.h"

namespace {

// The loader's open has no room for a context, and the child plays one demo: module data.
std::string openLog;
PictureFileAccess systemAccess;

void Note(const char* name) {
  // Closing the log after each line puts the note in the file at once, even if the child is killed
  // later.
  if (FILE* log = std::fopen(openLog.c_str(), "a")) {
    std::fprintf(log, "%.6f %s\n", MonotonicNow(), name);
    std::fclose(log);
  }
}

int WatchedOpen(const char* path, int flags) {
  Note(path);
  return systemAccess.open(path, flags);
}

}  // namespace

double MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int PlayWatched(const std::string& logPath, ViewChoice view, GlyphTable glyphs) {
  openLog = logPath;
  // Filled before the wrapper is installed, since WatchedOpen calls through it; the copy differs
  // only in its open.
  systemAccess = SystemPictureFileAccess();
  PictureFileAccess watched = systemAccess;
  watched.open = WatchedOpen;
  UsePictureFileAccess(watched);
  // Declared outside the try so that the back end still exists when the handler closes the
  // console.
  std::unique_ptr<TerminalBackEnd> terminal;
  // Stays 1 if RunDemo returns without throwing ProgramEnd.
  int status = 1;
  try {
    terminal = OpenTerminalBackEnd(ColorChoice::Auto, view, glyphs);
    OpenConsole(*terminal);
    RunDemo();
  } catch (const ProgramEnd& end) {
    status = CloseConsole(end.status);
  }
  // Noted after CloseConsole, so the end includes the closing; any other exception leaves without
  // this note.
  Note("end");
  return status;
}

std::vector<Opened> ReadOpens(const std::string& logPath) {
  std::vector<Opened> opens;
  // A log that cannot be opened gives an empty list.
  std::ifstream log(logPath);
  double at = 0;
  std::string name;
  while (log >> at >> name) opens.push_back(Opened{at, name});
  return opens;
}

double FirstOpen(const std::vector<Opened>& opens, const std::string& name) {
  for (const Opened& open : opens) {
    if (open.name == name) return open.atSeconds;
  }
  return -1;
}

// Later matches overwrite earlier ones, so the list must be in time order. With opens at 1, 3 and
// 5 and `before` 5, the result is 3.
double LastOpenBefore(const std::vector<Opened>& opens, const std::string& name, double before) {
  double last = -1;
  for (const Opened& open : opens) {
    if (open.name == name && open.atSeconds < before) last = open.atSeconds;
  }
  return last;
}
