// The terminal's side of the signals. A deadly signal (Ctrl+C, kill, a hang-up, a crash) or
// std::terminate first gives the terminal back as it was found, the answer to a request still out
// read and dropped, and then lets the program die by that same signal, so the shell sees the right
// status and no answer as typed text. Ctrl+Z gives the terminal back and stops;
// a continue takes the terminal again and asks for a full repaint, as does a resize. The handlers
// do only async-signal-safe work on state prepared before they are installed.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

struct TerminalModes {
  int fd = -1;         // the terminal the demo took over
  termios found{};     // its modes when the demo started, restored on every way out
  termios raw{};       // the demo's modes: raw input, signals kept
  int foundFlags = 0;  // the file status flags of `fd` as opened
};

// Prepares the restore for this terminal and installs the handlers. A deadly signal that was
// ignored when the program started stays ignored (nohup, a background job of a shell without job
// control); so does Ctrl+Z where a shell without job control ignores it. SIGPIPE is ignored.
void InstallTerminalSignals(const TerminalModes& modes);

// Puts every handler back as it was before InstallTerminalSignals and forgets the terminal.
void RemoveTerminalSignals();

// Whether the terminal shows the alternate screen (or may, while a refresh is being written), so
// that a restore from a handler also leaves it.
void MirrorAlternateScreen(bool onAlternate);

// Whether kitty images of the pixel view may stand on the terminal, so that a restore from a
// handler deletes them.
void MirrorKittyImages(bool shown);

// The bytes that set the terminal's default background back to its own (empty: never changed),
// which a restore from a handler writes; at most 63 bytes are kept.
void MirrorDefaultBackground(std::string_view restore);

// The answer that a request still out will bring, which a restore from a handler reads and drops
// before it gives the terminal back, so that it never reaches the shell: the final byte of that
// answer ('n' for a status answer, 'c' for the reply to the device attributes request that ends
// the round of questions at start), or 0 while nothing is awaited.
void MirrorAwaitedAnswer(char final);

// The terminal has gone away: the handlers no longer write to it.
void ForgetTerminal();

// The terminal stopped taking output: a restore from a handler first throws away what it has not
// taken, so that the restore gets through, and awaits no answer from it.
void MirrorStalled();

// True once after a resize (SIGWINCH) or a continue (SIGCONT).
bool TakeRepaintSignal();

// Whether a repaint signal came and has not been taken yet.
bool RepaintSignalPending();

// The signals that ask for a repaint, which a sleep must wake for: block them while deciding to
// sleep, and let the sleep itself unblock them, so that none slips in between.
sigset_t RepaintSignals();
