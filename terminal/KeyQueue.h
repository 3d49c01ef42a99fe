// The bytes a terminal has sent, waiting to be taken as keys one by one. It tells a lone Esc from
// the start of an escape sequence by the time between the bytes, and takes out the terminal's
// answers to status requests, which are no keys. Pure: bytes and times in, keys out; the caller
// reads the terminal and the clock.
//
// Bytes that came after a pause of the Esc timeout never join what came before them: a sequence
// cut off before the pause ends there, so a key typed after a broken reply, or after an Alt+]
// that looks like the start of one, is still its own key. Answers to status requests, which in
// the pictures come several times a second, are taken out as they arrive and are no input of
// their own: they neither join nor hold open what stands around them.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "console/BackEnd.h"
#include "terminal/KeyParser.h"

// How long a sequence may stay open while bytes keep coming: a terminal's reply arrives whole in
// far less, so one still open after this is the viewer typing fast after an Alt+key, and its
// bytes are read as the keys they are.
constexpr double LongestOpenSequenceSeconds = 0.5;
// The most bytes the queue keeps. Beyond it the oldest are dropped: the newest are what the
// viewer typed last, and a key typed after a flood of input must still be read at once.
constexpr size_t KeyQueueLimitBytes = 512 * 1024;

class KeyQueue {
 public:
  // Bytes that arrived at `nowSeconds`.
  void Add(std::string_view bytes, double nowSeconds);
  // The first whole key, taken from the queue; empty when none is ready at `nowSeconds`. Bytes
  // that make no key (an unknown sequence) are dropped on the way.
  std::string Take(double nowSeconds);
  // What waits, as the console asks it of a back end.
  KeyboardState Pending(double nowSeconds) const;
  // The terminal's answers to status requests taken out of the input since the last call: those
  // that came whole in one piece, those cut between two pieces, found wherever they stand among
  // the keys once whole, and those that Take passed over (they make no key). The keys keep their
  // order. An answer still being received stays until it is whole.
  int TakeStatusReplies(double nowSeconds);
  // How many bytes wait.
  size_t WaitingBytes() const { return bytes_.size() - start_; }

 private:
  // The bytes up to `end` (an offset into bytes_) that arrived at `seconds`.
  struct Arrival {
    size_t end = 0;
    double seconds = 0;
  };
  // The bytes from some offset on that may still make one sequence, and whether more can join.
  struct Stretch {
    std::string_view bytes;
    bool settled = false;
    bool expired = false;      // open longer than LongestOpenSequenceSeconds
    double settleSeconds = 0;  // when it settles or expires if nothing comes
  };
  Stretch LookAt(size_t at, double nowSeconds) const;
  KeyScan ScanFront(double nowSeconds) const;
  void Erase(size_t at, size_t length);
  void DropTaken();

  std::string bytes_;
  size_t start_ = 0;  // bytes before this are taken
  std::deque<Arrival> arrivals_;
  int repliesTaken_ = 0;  // status replies taken out since TakeStatusReplies
};
