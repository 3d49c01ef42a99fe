// The back end for a real Unix terminal: the controlling terminal in raw mode, its size and
// signals, the real clock, and the terminal given back as it was found on every way out.
#pragma once

#include "display/BackEnd.h"

// Takes over the controlling terminal. With no terminal at all, writes one line on standard error
// and throws ProgramEnd with status 255.
BackEnd OpenTerminalBackEnd();
