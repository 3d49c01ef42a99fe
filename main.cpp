// The program's entry: read the command line, open the console on the terminal and run the demo.
// The demo ends by throwing ProgramEnd, which lands here; the terminal is then given back and the
// status returned.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "platform/TerminalBackEnd.h"
#include "sequencer/Demo.h"

int main(int argc, char** argv) {
  const ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return UsageStatus;
  }
  // Outside the try, so that the terminal outlives the unwinding and CloseConsole can give it back.
  std::unique_ptr<TerminalBackEnd> terminal;
  try {
    terminal = OpenTerminalBackEnd(parsed.options.colors, parsed.options.view);
    OpenConsole(*terminal);
    RunDemo();
  } catch (const ProgramEnd& end) {
    return CloseConsole(end.status);
  }
}
