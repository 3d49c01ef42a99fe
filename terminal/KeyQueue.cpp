// The key queue over the key parser.
#include "terminal/KeyQueue.h"

#include <algorithm>

#include "terminal/Pacing.h"

namespace {

// Taken bytes are dropped from the front only now and then, so a flood of keys costs one scan per
// key and not one copy of the whole queue.
constexpr size_t CompactBytes = 4096;
// No sequence the parser waits on is longer than its longest control string; the front is never
// looked at further than this.
constexpr size_t FrontLookBytes = 2048;

bool IsStatusReply(std::string_view sequence) {
  return sequence == StatusReplyOk || sequence == StatusReplyFault;
}

// `bytes` without the status replies that stand in it whole, and how many there were.
std::string WithoutStatusReplies(std::string_view bytes, int& replies) {
  std::string rest;
  rest.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    const std::string_view from = bytes.substr(at);
    if (from.starts_with(StatusReplyOk) || from.starts_with(StatusReplyFault)) {
      ++replies;
      at += StatusReplyOk.size();
    } else {
      rest += bytes[at++];
    }
  }
  return rest;
}

}  // namespace

void KeyQueue::Add(std::string_view bytes, double nowSeconds) {
  const std::string input = WithoutStatusReplies(bytes, repliesTaken_);
  if (input.empty()) {
    return;
  }
  if (start_ >= CompactBytes) {
    Erase(0, start_);
  }
  bytes_ += input;
  arrivals_.push_back(Arrival{bytes_.size(), nowSeconds});
  if (WaitingBytes() > KeyQueueLimitBytes) {
    start_ = bytes_.size() - KeyQueueLimitBytes;
    DropTaken();
  }
}

std::string KeyQueue::Take(double nowSeconds) {
  while (start_ < bytes_.size()) {
    const KeyScan scan = ScanFront(nowSeconds);
    if (scan.consumed == 0) {
      break;
    }
    const std::string_view sequence = std::string_view(bytes_).substr(start_, scan.consumed);
    repliesTaken_ += IsStatusReply(sequence) ? 1 : 0;
    start_ += scan.consumed;
    DropTaken();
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
  pending.takeable = ScanFront(nowSeconds).consumed > 0;
  pending.settleSeconds = LookAt(start_, nowSeconds).settleSeconds;
  return pending;
}

int KeyQueue::TakeStatusReplies(double nowSeconds) {
  int replies = repliesTaken_;
  repliesTaken_ = 0;
  size_t at = start_;
  while (at < bytes_.size()) {
    const Stretch stretch = LookAt(at, nowSeconds);
    const KeyScan scan = ScanKey(stretch.bytes, stretch.settled);
    if (scan.consumed == 0) {
      break;
    }
    if (IsStatusReply(stretch.bytes.substr(0, scan.consumed))) {
      Erase(at, scan.consumed);
      ++replies;
    } else {
      at += scan.consumed;
    }
  }
  return replies;
}

// A sequence that starts at `at` may take in the bytes that came after it without a pause of the
// Esc timeout between them; it is settled once such a pause came after them, or has passed since.
KeyQueue::Stretch KeyQueue::LookAt(size_t at, double nowSeconds) const {
  Stretch stretch;
  const auto firstArrival =
      std::upper_bound(arrivals_.begin(), arrivals_.end(), at,
                       [](size_t offset, const Arrival& arrival) { return offset < arrival.end; });
  const auto first = static_cast<size_t>(firstArrival - arrivals_.begin());
  if (first == arrivals_.size()) {
    return stretch;
  }
  size_t last = first;
  while (last + 1 < arrivals_.size() && arrivals_[last].end - at < FrontLookBytes &&
         arrivals_[last + 1].seconds - arrivals_[last].seconds < EscapeTimeoutSeconds) {
    ++last;
  }
  stretch.bytes = std::string_view(bytes_).substr(at, arrivals_[last].end - at);
  const double lastSeconds = arrivals_[last].seconds;
  stretch.settled = last + 1 < arrivals_.size() || nowSeconds - lastSeconds >= EscapeTimeoutSeconds;
  const double expirySeconds = arrivals_[first].seconds + LongestOpenSequenceSeconds;
  stretch.expired = nowSeconds >= expirySeconds;
  stretch.settleSeconds = std::min(lastSeconds + EscapeTimeoutSeconds, expirySeconds);
  return stretch;
}

// The key at the front. A sequence held open past its time is no reply: its Esc is a key of its
// own and the bytes after it are read afresh.
KeyScan KeyQueue::ScanFront(double nowSeconds) const {
  const Stretch front = LookAt(start_, nowSeconds);
  const KeyScan scan = ScanKey(front.bytes, front.settled);
  if (scan.consumed > 0 || !front.expired || front.bytes.empty()) {
    return scan;
  }
  if (front.bytes.front() == '\x1b') {
    return KeyScan{std::string(1, '\x1b'), 1};
  }
  return ScanKey(front.bytes, true);
}

// Takes bytes out of the queue, the arrivals moved with them. An arrival left empty goes, so that
// what was taken out cannot bridge a pause between the bytes around it.
void KeyQueue::Erase(size_t at, size_t length) {
  const auto moved = [at, length](size_t offset) {
    return offset <= at ? offset : offset >= at + length ? offset - length : at;
  };
  bytes_.erase(at, length);
  start_ = moved(start_);
  size_t previousEnd = start_;
  for (auto it = arrivals_.begin(); it != arrivals_.end();) {
    it->end = moved(it->end);
    if (it->end <= previousEnd) {
      it = arrivals_.erase(it);
    } else {
      previousEnd = it->end;
      ++it;
    }
  }
  DropTaken();
}

// Forgets the arrivals of bytes that are all taken.
void KeyQueue::DropTaken() {
  while (!arrivals_.empty() && arrivals_.front().end <= start_) {
    arrivals_.pop_front();
  }
  if (arrivals_.empty()) {
    bytes_.clear();
    start_ = 0;
  }
}
