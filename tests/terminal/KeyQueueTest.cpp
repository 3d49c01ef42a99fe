// The key queue on timed input, as a demo in the pictures reads it: the bytes arrive in pieces at
// given times, status answers come among them several times a second, and the keys are taken
// every few milliseconds. Each case says which keys come out.
#include "terminal/KeyQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "terminal/Pacing.h"

namespace {

const std::string E = "\x1b";
const std::string Reply(StatusReplyOk);

struct Piece {
  double atSeconds;
  std::string bytes;
};

struct TimedCase {
  const char* name;
  std::vector<Piece> pieces;
  bool repliesAmong;                // a status answer every 20 ms, as in the pictures
  std::string keys;                 // every key that comes out, one after the other
  double takeEverySeconds = 0.005;  // how often keys are taken: a wait may look only now and then
};

void PrintTo(const TimedCase& c, std::ostream* out) { *out << c.name; }

std::string Printable(const std::string& keys) {
  std::string text;
  for (unsigned char byte : keys) {
    text += byte >= 0x20 && byte < 0x7F ? std::string(1, static_cast<char>(byte))
                                        : "<" + std::to_string(byte) + ">";
  }
  return text;
}

// Feeds the pieces (and the answers) in time order, takes keys as often as the case says, and a
// second after the last piece takes what is left.
std::string KeysOf(const TimedCase& c, int& replies) {
  std::vector<Piece> input = c.pieces;
  const double endSeconds = input.empty() ? 0.0 : input.back().atSeconds + 1.0;
  if (c.repliesAmong) {
    for (double t = 0.007; t < endSeconds; t += 0.02) {
      input.push_back(Piece{t, Reply});
    }
  }
  std::stable_sort(input.begin(), input.end(),
                   [](const Piece& a, const Piece& b) { return a.atSeconds < b.atSeconds; });
  KeyQueue queue;
  std::string keys;
  size_t next = 0;
  for (double t = 0; t <= endSeconds + 1.0; t += c.takeEverySeconds) {
    while (next < input.size() && input[next].atSeconds <= t) {
      queue.Add(input[next].bytes, input[next].atSeconds);
      ++next;
    }
    replies += queue.TakeStatusReplies(t);
    for (std::string key = queue.Take(t); !key.empty(); key = queue.Take(t)) {
      keys += key;
    }
  }
  EXPECT_FALSE(queue.Pending(endSeconds + 1.0).any) << "bytes left over";
  return keys;
}

class TimedInput : public ::testing::TestWithParam<TimedCase> {};

TEST_P(TimedInput, GivesTheKeysTyped) {
  const TimedCase& c = GetParam();
  int replies = 0;
  EXPECT_EQ(Printable(KeysOf(c, replies)), Printable(c.keys));
  if (c.repliesAmong) {
    EXPECT_GE(replies, 50) << "every answer is counted";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimedInput,
    ::testing::Values(
        // The openers of control strings typed as Alt+Shift+P, Alt+], Alt+_, Alt+Shift+X, then a
        // key: the answers in between neither join them to it nor keep them open.
        TimedCase{"AltP", {{0.1, E + "P"}, {0.4, "q"}}, true, E + "Pq"},
        TimedCase{"AltBracket", {{0.1, E + "]"}, {0.4, "q"}}, true, E + "]q"},
        TimedCase{"AltUnderscore", {{0.1, E + "_"}, {0.4, "q"}}, true, E + "_q"},
        TimedCase{"AltX", {{0.1, E + "X"}, {0.4, "q"}}, true, E + "Xq"},
        TimedCase{"AltLeftBracket", {{0.1, E + "["}, {0.4, "q"}}, true, E + "[q"},
        // The same where nothing looks at the keys until both have come.
        TimedCase{"AltPUnread", {{0.1, E + "P"}, {0.4, "q"}}, true, E + "Pq", 0.5},
        TimedCase{"AltBracketUnread", {{0.1, E + "]"}, {0.4, "q"}}, true, E + "]q", 0.5},
        // A reply cut off, then a key that could end it ("q" is a final byte): the key is its own.
        TimedCase{"CutCsi", {{0.1, E + "[?64;1"}, {0.4, "q"}}, true, "q"},
        TimedCase{"CutDcs", {{0.1, E + "P1$r38;5"}, {0.4, "q"}}, true, "q"},
        TimedCase{"CutCsiUnread", {{0.1, E + "[?64;1"}, {0.4, "q"}}, true, "q", 0.5},
        TimedCase{"EightEscCaret", {{0.1, "8" + E + "^"}}, false, "8" + E + "^"},
        // A reply that arrives in pieces close together is still one reply, and no key.
        TimedCase{"ReplyInPieces",
                  {{0.1, E + "]11;rgb:00"}, {0.11, "00/0000/0000\a"}, {0.5, "z"}},
                  true,
                  "z"},
        TimedCase{"StatusAnswerInPieces", {{0.1, E + "[0"}, {0.12, "n"}, {0.3, "z"}}, false, "z"},
        // Alt+] and then keys repeating faster than the Esc timeout: past the longest a reply stays
        // open, every byte is a key.
        TimedCase{"AltBracketThenRepeat",
                  {{0.1, E + "]"},
                   {0.13, "q"},
                   {0.16, "q"},
                   {0.19, "q"},
                   {0.22, "q"},
                   {0.25, "q"},
                   {0.28, "q"},
                   {0.31, "q"},
                   {0.34, "q"},
                   {0.37, "q"},
                   {0.40, "q"},
                   {0.43, "q"},
                   {0.46, "q"},
                   {0.49, "q"},
                   {0.52, "q"},
                   {0.55, "q"},
                   {0.58, "q"},
                   {0.61, "q"},
                   {0.64, "q"}},
                  true,
                  E + "]" + std::string(18, 'q')},
        // Keys around answers keep their order; an arrow key is one key.
        TimedCase{"KeysAroundAnswers",
                  {{0.1, "a" + Reply + "b"}, {0.2, E + "[A"}, {0.3, "c"}},
                  true,
                  std::string("ab") + '\0' + "Hc"}),
    [](const auto& info) { return std::string(info.param.name); });

// A flood larger than the queue keeps its newest bytes, so the key typed after it is read next
// but for those; and the queue stays within its bound.
TEST(KeyQueue, AFloodKeepsItsNewestBytesWithinTheBound) {
  KeyQueue queue;
  const std::string chunk(64 * 1024, 'x');
  double t = 0;
  for (int i = 0; i < 100; ++i) {
    queue.Add(chunk, t += 0.001);
    EXPECT_LE(queue.WaitingBytes(), KeyQueueLimitBytes);
  }
  queue.Add("2", t += 0.001);
  EXPECT_EQ(queue.WaitingBytes(), KeyQueueLimitBytes);
  size_t keys = 0;
  std::string last;
  for (std::string key = queue.Take(t + 1); !key.empty(); key = queue.Take(t + 1)) {
    ++keys;
    last = key;
  }
  EXPECT_EQ(keys, KeyQueueLimitBytes);
  EXPECT_EQ(last, "2");
}

}  // namespace
