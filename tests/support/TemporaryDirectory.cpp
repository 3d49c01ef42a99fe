// The temporary-directory fixture.
#include "tests/support/TemporaryDirectory.h"

#include <cstdlib>

void InTemporaryDirectory::SetUp() {
  home = std::filesystem::current_path();
  char pattern[] = "/tmp/quiet-rain-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  directory = pattern;
  std::filesystem::current_path(directory);
}

void InTemporaryDirectory::TearDown() {
  std::filesystem::current_path(home);
  std::filesystem::remove_all(directory);
}
