// Temporary folders for tests: one made fresh under /tmp and removed with all it holds when it
// goes, and a fixture that runs each test in such a folder of its own, so that tests of the
// picture files can make and break files freely.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class TemporaryDirectory {
 public:
  // A new folder /tmp/`prefix`-XXXXXX; throws std::runtime_error when none can be made.
  explicit TemporaryDirectory(const std::string& prefix = "quiet-rain-test");
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class InTemporaryDirectory : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TemporaryDirectory made_;
  std::filesystem::path home;       // the working directory before the test
  std::filesystem::path directory;  // the test's own, and its working directory
};
