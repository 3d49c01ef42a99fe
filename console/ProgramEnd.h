// How the program ends from deep inside a scene: EndProgram and StopWithError throw a ProgramEnd,
// which unwinds to main (or to the capture tool's top level), where the console is closed and the
// status returned. Nothing on the way catches it.
#pragma once

struct ProgramEnd {
  int status = 0;
};
