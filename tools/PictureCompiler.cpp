// The picture compiler, run at build time: reads one picture source and writes its .raw file.
// Usage: quiet-rain-picture-compiler SOURCE.txt OUTPUT.raw. A faulty source is reported as
// "file:line:column: message" on standard error, no output is written, and the status is 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/PictureSource.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << (argc > 0 ? argv[0] : "quiet-rain-picture-compiler")
              << " SOURCE.txt OUTPUT.raw\n";
    return 2;
  }
  const std::string sourceName = argv[1];
  const std::string outputName = argv[2];

  std::ifstream input(sourceName, std::ios::binary);
  if (!input) {
    std::cerr << sourceName << ": cannot be read\n";
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
  const CompiledPicture picture = CompilePicture(source);
  if (picture.fault) {
    std::cerr << DescribeFault(sourceName, *picture.fault) << "\n";
    return 1;
  }

  // Written beside the target and renamed over it, so that a failed write never leaves half a
  // picture for the demo to show.
  const std::string partName = outputName + ".part";
  {
    std::ofstream output(partName, std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(picture.cells.data()),
                 static_cast<std::streamsize>(picture.cells.size()));
    if (!output.flush()) {
      std::cerr << partName << ": cannot be written\n";
      return 1;
    }
  }
  if (std::rename(partName.c_str(), outputName.c_str()) != 0) {
    std::cerr << outputName << ": cannot be written\n";
    std::remove(partName.c_str());
    return 1;
  }
  return 0;
}
