// The page's entry, built with Emscripten: the demo on the browser back end, with the pictures in
// the page's own file system and the VGA glyphs built in. The demo ends by throwing ProgramEnd,
// which lands here; the canvas keeps the last screen and the page offers to play again.
#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "raster/VgaGlyphs.h"
#include "sequencer/Demo.h"
#include "web/BrowserBackEnd.h"
#include "web/EmscriptenPage.h"

int main() {
  EmscriptenPage page;
  BrowserBackEnd display(page, VgaGlyphs(8), VgaGlyphs(16));
  int status = 0;
  try {
    OpenConsole(display);
    RunDemo();
  } catch (const ProgramEnd& end) {
    status = CloseConsole(end.status);
  }
  page.Ended(status);
  return status;
}
