// What the harnesses share: the abort on a broken promise, which libFuzzer reports with the input
// that did it, and the fuzzer's bytes taken one at a time, 0 once they are used up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

inline void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

struct FuzzBytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  bool Left() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
};
