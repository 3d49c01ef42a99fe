// The program's entry: open the console on the terminal and run the demo. The demo ends by
// throwing ProgramEnd, which lands here; the terminal is then given back and the status returned.
#include <memory>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "platform/TerminalBackEnd.h"
#include "sequencer/Demo.h"

int main() {
  // Outside the try, so that the terminal outlives the unwinding and CloseConsole can give it back.
  std::unique_ptr<TerminalBackEnd> terminal;
  try {
    terminal = OpenTerminalBackEnd();
    OpenConsole(*terminal);
    RunDemo();
  } catch (const ProgramEnd& end) {
    return CloseConsole(end.status);
  }
}
