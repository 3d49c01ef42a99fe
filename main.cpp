// The program's entry: read the command line, find the pictures, open the console on the terminal
// and run the demo. The demo ends by throwing ProgramEnd, which lands here; the terminal is then
// given back and the status returned.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/PictureFolder.h"
#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "platform/TerminalBackEnd.h"
#include "scenes/FrameScenes.h"
#include "scenes/RawImage.h"
#include "sequencer/Demo.h"
#if QUIET_RAIN_PIXEL_GLYPHS
#include "raster/VgaGlyphs.h"
#endif

namespace {

#if QUIET_RAIN_PIXEL_GLYPHS
constexpr bool BuiltInGlyphs = true;
#else
constexpr bool BuiltInGlyphs = false;
#endif

// The glyphs of the pixel view, where the build has them.
GlyphTable PixelGlyphs() {
#if QUIET_RAIN_PIXEL_GLYPHS
  return VgaGlyphs(8);
#else
  return GlyphTable{};
#endif
}

// The answer to --help or --version on standard output; a text that could not be written all the
// way (a full disk, a closed pipe) is an error said on standard error, with status 1.
int Answer(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) {
    return 0;
  }
  std::fprintf(stderr, "quiet-rain: write error: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return UsageStatus;
  }
  if (parsed.options.help || parsed.options.version) {
    return Answer(parsed.options.help ? UsageText() : VersionText("quiet-rain", BuiltInGlyphs));
  }
  const PictureFolderEntry folder =
      EnterPictureFolder(parsed.options.pictures, argv[0], PictureFileNames());
  if (!folder.error.empty()) {
    std::fprintf(stderr, "%s\n", folder.error.c_str());
    return UsageStatus;
  }
  DescribePictureSearch(folder.search);
  // Outside the try, so that the terminal outlives the unwinding and CloseConsole can give it back.
  std::unique_ptr<TerminalBackEnd> terminal;
  try {
    terminal = OpenTerminalBackEnd(parsed.options.colors, parsed.options.view, PixelGlyphs());
    OpenConsole(*terminal);
    RunDemoAs(parsed.options.play ? DemoStart::Play : DemoStart::Ask,
              parsed.options.loop ? DemoRepeat::Loop : DemoRepeat::Once);
  } catch (const ProgramEnd& end) {
    return CloseConsole(end.status);
  }
}
