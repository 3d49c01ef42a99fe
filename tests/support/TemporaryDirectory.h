// A fixture that runs each test in a fresh temporary directory of its own, removed afterwards, so
// that tests of the picture files can make and break files freely.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

class InTemporaryDirectory : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path home;       // the working directory before the test
  std::filesystem::path directory;  // the test's own, and its working directory
};
