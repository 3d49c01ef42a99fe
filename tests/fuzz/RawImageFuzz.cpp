// Fuzzes the picture loader with arbitrary file contents on the simulated console. Beyond not
// crashing, the result must be the one the file format allows: a file with the byte 26 in it, or
// of 32768 bytes or more, stops the demo with status 255 and leaves the cell buffer as it was;
// any other file replaces entries 1 to min(length, 4000) with its bytes and nothing else.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/CellBuffer.h"
#include "scenes/RawImage.h"
#include "simulation/SimulatedBackEnd.h"

namespace {

constexpr size_t LongestPictureFile = 32767;
constexpr uint8_t EndOfFileMark = 26;

std::string picturePath;

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void LoadPicture() { LoadRawImage(picturePath); }

void RemovePicture() { std::remove(picturePath.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (picturePath.empty()) {
    picturePath = "/tmp/quiet-rain-fuzz-" + std::to_string(getpid()) + ".raw";
    std::atexit(RemovePicture);
  }
  FILE* file = std::fopen(picturePath.c_str(), "wb");
  Check(file != nullptr);
  Check(std::fwrite(data, 1, size, file) == size);
  Check(std::fclose(file) == 0);

  SimulationScript script;
  script.interactive = false;
  const SimulationRecord record = RunSimulated(script, LoadPicture);
  bool hasMark = false;
  for (size_t i = 0; i < size; ++i) {
    hasMark = hasMark || data[i] == EndOfFileMark;
  }
  const bool refused = hasMark || size > LongestPictureFile;
  if (refused) {
    Check(record.exitStatus == std::optional<int>(255));
    for (size_t k = 1; k <= CellCount; ++k) {
      Check(CellBuffer[k] == 0);  // the console opened with the buffer all 0
    }
  } else {
    Check(!record.exitStatus.has_value());
    for (size_t k = 1; k <= CellCount; ++k) {
      const int16_t expected = k <= size ? static_cast<int16_t>(data[k - 1]) : 0;
      Check(CellBuffer[k] == expected);
    }
  }
  return 0;
}
