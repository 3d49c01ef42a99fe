// Fuzzes the key parser and the key queue. Beyond not crashing, every scan must keep the parser's
// promises: it never takes more bytes than it is given, its key is empty, one byte, or a zero byte
// and a scan code, and once the input is settled every scan takes at least one byte, so a whole
// stream is always used up and never splits one key into several. And the input read as a stream
// of typed keys, cut into pieces anywhere as a terminal's reads cut it, gives every key once and
// in order through the key queue, however long the stream.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/KeyParser.h"
#include "terminal/KeyQueue.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void CheckScan(std::string_view bytes, const KeyScan& scan, bool settled) {
  Check(scan.consumed <= bytes.size());
  Check(scan.key.size() <= 2);
  Check(scan.key.size() != 2 || scan.key[0] == '\0');
  Check(scan.key.size() != 1 || scan.key[0] != '\0');
  if (scan.consumed == 0) {
    Check(scan.key.empty());
    Check(!settled || bytes.empty());
  }
}

struct TypedKey {
  std::string_view bytes;  // what the terminal sends
  std::string_view key;    // the PC's key text; empty for a reply, which is no key
};

// Keys as terminals send them, and what the PC makes of each, written out by hand; the printable
// characters, each its own key, come on top. A reply to the colour query stands among them, as it
// may come among typed keys.
constexpr std::array<TypedKey, 20> OtherKeys{{
    {"\r", "\r"},
    {"\t", "\t"},
    {"\x7f", "\b"},
    {std::string_view("\0", 1), std::string_view("\0\x03", 2)},
    {"\x1b[A", std::string_view("\0H", 2)},
    {"\x1b[B", std::string_view("\0P", 2)},
    {"\x1b[C", std::string_view("\0M", 2)},
    {"\x1b[D", std::string_view("\0K", 2)},
    {"\x1b[1;5A", std::string_view("\0H", 2)},
    {"\x1bOH", std::string_view("\0G", 2)},
    {"\x1b[F", std::string_view("\0O", 2)},
    {"\x1bOP", std::string_view("\0;", 2)},
    {"\x1bOS", std::string_view("\0>", 2)},
    {"\x1b[2~", std::string_view("\0R", 2)},
    {"\x1b[3~", std::string_view("\0S", 2)},
    {"\x1b[6~", std::string_view("\0Q", 2)},
    {"\x1b[Z", std::string_view("\0\x0f", 2)},
    {"\xc3\xa9", "\x82"},   // é
    {"\xe2\x82\xac", "?"},  // the euro sign, which code page 437 lacks
    {"\x1b]11;rgb:0000/0000/0000\a", ""},
}};

constexpr size_t PrintableCount = 0x7F - 0x20;

TypedKey KeyNumber(size_t number, std::string& printable) {
  if (number < PrintableCount) {
    printable.assign(1, static_cast<char>(0x20 + number));
    return TypedKey{printable, printable};
  }
  return OtherKeys[number - PrintableCount];
}

// Each pair of input bytes types one key (the first byte picks it) and says where the terminal's
// reads cut the stream (the second: before the key, inside it, or not at all). The pieces arrive
// a millisecond apart, so no lone Esc settles among them, and the queue is asked for keys after
// each piece; at the end the input settles and the rest is taken.
void CheckTypedStream(const uint8_t* data, size_t size) {
  std::string stream;
  std::vector<size_t> cuts;
  std::vector<std::string> typed;
  std::string printable;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const TypedKey key = KeyNumber(data[i] % (PrintableCount + OtherKeys.size()), printable);
    if ((data[i + 1] & 1) != 0) {
      cuts.push_back(stream.size() + (data[i + 1] >> 1) % key.bytes.size());
    }
    stream += key.bytes;
    if (!key.key.empty()) {
      typed.emplace_back(key.key);
    }
  }
  cuts.push_back(stream.size());

  KeyQueue queue;
  std::vector<std::string> taken;
  double nowSeconds = 0;
  const auto takeAll = [&] {
    for (std::string key = queue.Take(nowSeconds); !key.empty(); key = queue.Take(nowSeconds)) {
      taken.push_back(key);
    }
  };
  size_t from = 0;
  for (const size_t cut : cuts) {
    if (cut <= from) {
      continue;
    }
    nowSeconds += 0.001;
    queue.Add(std::string_view(stream).substr(from, cut - from), nowSeconds);
    from = cut;
    takeAll();
  }
  nowSeconds += 1.0;
  takeAll();
  Check(taken == typed);
  Check(!queue.Pending(nowSeconds).any);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  // The whole input as one unsettled look: whatever it gives must be a sound scan.
  CheckScan(all, ScanKey(all, false), false);
  // And as a settled stream, key by key to the end.
  std::string_view rest = all;
  while (!rest.empty()) {
    const KeyScan scan = ScanKey(rest, true);
    CheckScan(rest, scan, true);
    rest.remove_prefix(scan.consumed);
  }
  CheckTypedStream(data, size);
  return 0;
}
