// The program's entry: open the console on the terminal and run the demo. The demo ends by
// throwing ProgramEnd, which lands here; the terminal is then given back and the status returned.
#include "display/Console.h"
#include "display/ProgramEnd.h"
#include "display/TerminalBackEnd.h"
#include "sequencer/Demo.h"

int main() {
  try {
    OpenConsole(OpenTerminalBackEnd());
    RunDemo();
  } catch (const ProgramEnd& end) {
    return CloseConsole(end.status);
  }
}
