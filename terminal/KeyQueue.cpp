// The key queue over the key parser.
#include "terminal/KeyQueue.h"

#include "terminal/KeyParser.h"
#include "terminal/Pacing.h"

namespace {

// Taken bytes are dropped from the front only now and then, so a flood of keys costs one scan per
// key and not one copy of the whole queue.
constexpr size_t CompactBytes = 4096;

bool IsStatusReply(std::string_view sequence) {
  return sequence == StatusReplyOk || sequence == StatusReplyFault;
}

}  // namespace

void KeyQueue::Add(std::string_view bytes, double nowSeconds) {
  if (bytes.empty()) {
    return;
  }
  if (start_ >= CompactBytes) {
    bytes_.erase(0, start_);
    start_ = 0;
  }
  bytes_ += bytes;
  lastInputSeconds_ = nowSeconds;
}

std::string KeyQueue::Take(double nowSeconds) {
  while (start_ < bytes_.size()) {
    const KeyScan scan = ScanKey(Waiting(), Settled(nowSeconds));
    if (scan.consumed == 0) {
      break;
    }
    const std::string_view sequence = Waiting().substr(0, scan.consumed);
    repliesTaken_ += IsStatusReply(sequence) ? 1 : 0;
    start_ += scan.consumed;
    if (!scan.key.empty()) {
      return scan.key;
    }
  }
  return {};
}

KeyboardState KeyQueue::Pending(double nowSeconds) const {
  KeyboardState pending;
  if (start_ >= bytes_.size()) {
    return pending;
  }
  pending.any = true;
  pending.takeable = ScanKey(Waiting(), Settled(nowSeconds)).consumed > 0;
  pending.settleSeconds = lastInputSeconds_ + EscapeTimeoutSeconds;
  return pending;
}

int KeyQueue::TakeStatusReplies(double nowSeconds) {
  int replies = repliesTaken_;
  repliesTaken_ = 0;
  size_t at = start_;
  while (at < bytes_.size()) {
    const KeyScan scan = ScanKey(std::string_view(bytes_).substr(at), Settled(nowSeconds));
    if (scan.consumed == 0) {
      break;
    }
    const std::string_view sequence = std::string_view(bytes_).substr(at, scan.consumed);
    if (IsStatusReply(sequence)) {
      bytes_.erase(at, scan.consumed);
      ++replies;
    } else {
      at += scan.consumed;
    }
  }
  return replies;
}

bool KeyQueue::Settled(double nowSeconds) const {
  return nowSeconds - lastInputSeconds_ >= EscapeTimeoutSeconds;
}

std::string_view KeyQueue::Waiting() const { return std::string_view(bytes_).substr(start_); }
