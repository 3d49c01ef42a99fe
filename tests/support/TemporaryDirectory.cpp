// Temporary folders for tests.
#include "tests/support/TemporaryDirectory.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
  const std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkdtemp writes the final name over the Xs, so it needs a writable array, and the range copied
  // above leaves out the terminator.
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder " + pattern);
  }
  path_ = name.data();
}

TemporaryDirectory::~TemporaryDirectory() {
  // A destructor must not throw, so a failed removal is passed over.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void InTemporaryDirectory::SetUp() {
  home = std::filesystem::current_path();
  directory = made_.Path();
  std::filesystem::current_path(directory);
}

// Leaves the folder before made_ is destroyed and removes it.
void InTemporaryDirectory::TearDown() { std::filesystem::current_path(home); }
