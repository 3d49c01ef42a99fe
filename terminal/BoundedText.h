// A short text built in place without allocating, for the hot paths of the renderer. Its capacity
// is fixed and checked on every byte: going past it is a fault of the caller and throws
// std::length_error rather than writing beyond the end.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

template <size_t Capacity>
class BoundedText {
 public:
  void Put(char c) {
    if (length_ == Capacity) {
      throw std::length_error("BoundedText: capacity exceeded");
    }
    text_[length_++] = c;
  }
  void Put(std::string_view s) {
    for (const char c : s) {
      Put(c);
    }
  }
  // A non-negative number in decimal.
  void PutNumber(int value) {
    std::array<char, 12> digits{};
    size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    while (count > 0) {
      Put(digits[--count]);
    }
  }
  std::string_view View() const { return {text_.data(), length_}; }
  size_t Length() const { return length_; }
  void Clear() { length_ = 0; }

 private:
  std::array<char, Capacity> text_{};
  size_t length_ = 0;
};
