// Fuzzes the key parser. Beyond not crashing, every scan must keep the parser's promises: it
// never takes more bytes than it is given, its key is empty, one byte, or a zero byte and a scan
// code, and once the input is settled every scan takes at least one byte, so a whole stream is
// always used up and never splits one key into several.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/KeyParser.h"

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
  return 0;
}
