// The bytes a terminal has sent, waiting to be taken as keys one by one. It tells a lone Esc from
// the start of an escape sequence by the time since the last bytes came, and takes out the
// terminal's answers to status requests, which are no keys. Pure: bytes and times
// in, keys out; the caller reads the terminal and the clock.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/BackEnd.h"

class KeyQueue {
 public:
  // An empty queue whose last input came at `nowSeconds`.
  explicit KeyQueue(double nowSeconds) : lastInputSeconds_(nowSeconds) {}

  // Bytes that arrived at `nowSeconds`.
  void Add(std::string_view bytes, double nowSeconds);
  // The first whole key, taken from the queue; empty when none is ready at `nowSeconds`. Bytes
  // that make no key (an unknown sequence) are dropped on the way.
  std::string Take(double nowSeconds);
  // What waits, as the console asks it of a back end.
  KeyboardState Pending(double nowSeconds) const;
  // Takes the terminal's answers to status requests out of the waiting bytes, wherever they stand
  // among the keys, and returns how many there were, with those that Take passed over (they make
  // no key) since the last call; the keys keep their order. An answer still being received stays
  // until it is whole.
  int TakeStatusReplies(double nowSeconds);

 private:
  bool Settled(double nowSeconds) const;
  std::string_view Waiting() const;

  std::string bytes_;
  size_t start_ = 0;      // bytes before this are taken
  int repliesTaken_ = 0;  // status replies that Take passed over since TakeStatusReplies
  double lastInputSeconds_ = 0;
};
