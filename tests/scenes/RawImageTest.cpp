// The picture loader on files of every shape it can meet: whole, partial and long pictures, the
// byte 26, high byte values, and names that are missing, not regular files, or too long to count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "console/CellBuffer.h"
#include "console/Console.h"
#include "pc/ErrorCode.h"
#include "scenes/RawImage.h"
#include "tests/support/ErrorReports.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Simulate.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using Buffer = std::array<int16_t, CellCount + 1>;

// What the buffer holds before each load: a value no file below writes, different per entry.
Buffer PreviousFrame() {
  Buffer buffer{};
  for (size_t i = 1; i <= static_cast<size_t>(CellCount); ++i) {
    buffer[i] = static_cast<int16_t>(-1000 - static_cast<int>(i));
  }
  return buffer;
}

// Bytes that differ from position to position and never hold 26 unless a case puts one in.
std::string Pattern(size_t length, int seed = 0) {
  std::string bytes(length, '\0');
  for (size_t k = 0; k < length; ++k) {
    int value = static_cast<int>((k * 7 + static_cast<size_t>(seed)) % 256);
    if (value == 26) value = 27;
    bytes[k] = static_cast<char>(value);
  }
  return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool ScreenShows(const std::string& text) {
  for (const std::string& row : ScreenRows(CurrentScreen())) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

struct LoadOutcome {
  std::optional<int> exitStatus;
  Buffer buffer{};
};

// Runs one load on the simulated console, the buffer holding the previous frame first.
LoadOutcome Load(const std::string& name) {
  LoadOutcome outcome;
  const SimulationRecord record = Simulate({}, [&] {
    CellBuffer = PreviousFrame();
    LoadRawImage(name);
  });
  outcome.exitStatus = record.exitStatus;
  outcome.buffer = CellBuffer;
  return outcome;
}

class LoaderFiles : public InTemporaryDirectory {};

struct ReadableCase {
  const char* name;
  std::string bytes;
  int16_t replaced;  // entries 1 to this hold the file's bytes; the rest keep the previous frame
};

TEST_F(LoaderFiles, ReplacesTheEntriesTheFileCoversAndKeepsTheRest) {
  std::string high;
  for (int k = 0; k < 4000; ++k) high += static_cast<char>(128 + k % 128);
  const ReadableCase cases[] = {
      {"a whole picture", Pattern(4000), 4000},
      {"an empty file", "", 0},
      {"fifteen full rows", Pattern(15 * 80, 3), 15 * 80},
      {"100 bytes past the picture", Pattern(4100, 5), 4000},
      {"the longest length the count can carry", Pattern(32767, 9), 4000},
      {"bytes 128 to 255", high, 4000},
  };
  for (const ReadableCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("picture.raw", c.bytes);
    const LoadOutcome outcome = Load("picture.raw");
    EXPECT_FALSE(outcome.exitStatus.has_value());
    const Buffer before = PreviousFrame();
    for (size_t i = 1; i <= static_cast<size_t>(CellCount); ++i) {
      const int16_t expected =
          i <= static_cast<size_t>(c.replaced)
              ? static_cast<int16_t>(static_cast<unsigned char>(c.bytes[i - 1]))
              : before[i];
      ASSERT_EQ(outcome.buffer[i], expected) << "entry " << i;
    }
    EXPECT_EQ(outcome.buffer[0], 0);
  }
}

struct FailureCase {
  const char* name;
  std::function<void()> make;  // lays out "picture.raw" or whatever the name needs
  std::string fileName;
  ErrorCode code;
};

TEST_F(LoaderFiles, StopsWithTheMatchingReportAndLeavesTheBufferAsItWas) {
  const auto withByte26At = [](size_t position) {
    return [position] {
      std::string bytes = Pattern(4000);
      bytes[position] = 26;
      WriteFile("picture.raw", bytes);
    };
  };
  const FailureCase cases[] = {
      {"byte 26 first", withByte26At(0), "picture.raw", ErrorCode::InputPastEndOfFile},
      {"byte 26 in the middle", withByte26At(2000), "picture.raw", ErrorCode::InputPastEndOfFile},
      {"byte 26 last", withByte26At(3999), "picture.raw", ErrorCode::InputPastEndOfFile},
      {"byte 26 after the picture's end",
       [] { WriteFile("picture.raw", Pattern(4000) + std::string(1, '\x1a')); }, "picture.raw",
       ErrorCode::InputPastEndOfFile},
      {"missing", [] {}, "picture.raw", ErrorCode::FileNotFound},
      {"a dangling link", [] { fs::create_symlink("nowhere.raw", "picture.raw"); }, "picture.raw",
       ErrorCode::FileNotFound},
      {"a missing directory", [] {}, "nowhere/picture.raw", ErrorCode::PathNotFound},
      {"a file where a directory should be", [] { WriteFile("plain", "x"); }, "plain/picture.raw",
       ErrorCode::PathNotFound},
      {"a missing file in a directory that exists", [] { fs::create_directory("sub"); },
       "sub/picture.raw", ErrorCode::FileNotFound},
      {"a directory", [] { fs::create_directory("picture.raw"); }, "picture.raw",
       ErrorCode::PathFileAccessError},
      {"a link to an endless device", [] { fs::create_symlink("/dev/zero", "picture.raw"); },
       "picture.raw", ErrorCode::PathFileAccessError},
      {"32768 bytes", [] { WriteFile("picture.raw", Pattern(32768)); }, "picture.raw",
       ErrorCode::Overflow},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const LoadOutcome outcome = Load(c.fileName);
    EXPECT_EQ(outcome.exitStatus, 255);
    EXPECT_TRUE(ScreenShows(ReportLineOf(c.code))) << "expected: " << ReportLineOf(c.code);
    EXPECT_EQ(outcome.buffer, PreviousFrame());
    fs::remove_all("picture.raw");
  }
}

TEST_F(LoaderFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
  ASSERT_EQ(mkfifo("picture.raw", 0600), 0);
  auto load = std::async(std::launch::async, [] { return Load("picture.raw"); });
  if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Opening for writing releases a reader stuck in open, so that the test can end.
    const int writer = open("picture.raw", O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    load.wait();
    FAIL() << "the loader waited on the FIFO";
  }
  const LoadOutcome outcome = load.get();
  EXPECT_EQ(outcome.exitStatus, 255);
  EXPECT_TRUE(ScreenShows(ReportLineOf(ErrorCode::PathFileAccessError)));
  EXPECT_EQ(outcome.buffer, PreviousFrame());
}

TEST_F(LoaderFiles, NoFreeFileHandleIsTooManyFiles) {
#ifdef QUIET_RAIN_SANITIZED
  // UndefinedBehaviorSanitizer checks the first virtual call on each pair of types through a pipe
  // of its own, which a process without a free descriptor cannot open: it would report a fault of
  // its own making in the console's first call after the failed open. The plain build runs this.
  GTEST_SKIP() << "needs free descriptors under the sanitizers";
#endif
  WriteFile("picture.raw", Pattern(4000));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The lowest free descriptor becomes the limit, so the loader's open finds none free.
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  const SimulationRecord record = Simulate({}, [&] {
    CellBuffer = PreviousFrame();
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    setrlimit(RLIMIT_NOFILE, &tight);
    LoadRawImage("picture.raw");
  });
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(record.exitStatus, 255);
  EXPECT_TRUE(ScreenShows(ReportLineOf(ErrorCode::TooManyFiles)));
  EXPECT_EQ(CellBuffer, PreviousFrame());
}

size_t OpenDescriptors() {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

TEST_F(LoaderFiles, ReadsTheFileAnewAtEveryCallAndLeavesNoFileOpen) {
  const size_t openBefore = OpenDescriptors();
  Buffer first{};
  Buffer second{};
  WriteFile("picture.raw", Pattern(4000, 1));
  const SimulationRecord record = Simulate({}, [&] {
    LoadRawImage("picture.raw");
    first = CellBuffer;
    WriteFile("picture.raw", Pattern(4000, 2));
    LoadRawImage("picture.raw");
    second = CellBuffer;
    fs::remove("picture.raw");
    LoadRawImage("picture.raw");
  });
  EXPECT_EQ(first[1], 1);
  EXPECT_EQ(second[1], 2);
  EXPECT_EQ(record.exitStatus, 255);
  EXPECT_TRUE(ScreenShows(ReportLineOf(ErrorCode::FileNotFound)));
  // Refused names must not leave their descriptor open either.
  fs::create_directory("dir.raw");
  WriteFile("long.raw", Pattern(32768));
  WriteFile("marked.raw", std::string(10, '\x1a'));
  for (const char* name : {"dir.raw", "long.raw", "marked.raw"}) {
    EXPECT_EQ(Load(name).exitStatus, 255) << name;
  }
  EXPECT_EQ(OpenDescriptors(), openBefore);
}

// The file access of the tests below: the system's own calls, but the chosen one fails with the
// chosen errno, as many times as the case says.
int refusedErrno = 0;
int refusalsLeft = 0;

bool Refuse() {
  if (refusalsLeft == 0) {
    return false;
  }
  --refusalsLeft;
  errno = refusedErrno;
  return true;
}

int RefusingOpen(const char* path, int flags) {
  return Refuse() ? -1 : SystemPictureFileAccess().open(path, flags);
}

ssize_t RefusingRead(int descriptor, void* bytes, size_t count) {
  return Refuse() ? -1 : SystemPictureFileAccess().read(descriptor, bytes, count);
}

enum class Call { Open, Read };

struct RefusalCase {
  Call call;
  int error;
  std::optional<ErrorCode> code;  // none: the call is tried again and the picture loads
};

constexpr int Always = 1000;

// What the system can refuse beyond what a file's shape brings about: locks and leases, files
// being run, permissions, no handle left, failing devices, interrupted calls. Each errno of open
// and of read meets its own report; an interruption is only tried again.
TEST_F(LoaderFiles, EachRefusalOfTheSystemGivesItsReport) {
  const RefusalCase cases[] = {
      {Call::Open, ENOENT, ErrorCode::FileNotFound},
      {Call::Open, ELOOP, ErrorCode::FileNotFound},  // a cause not named otherwise
      {Call::Open, ENOTDIR, ErrorCode::PathNotFound},
      {Call::Open, EMFILE, ErrorCode::TooManyFiles},
      {Call::Open, ENFILE, ErrorCode::TooManyFiles},
      {Call::Open, EAGAIN, ErrorCode::PermissionDenied},
      {Call::Open, ETXTBSY, ErrorCode::PermissionDenied},
      {Call::Open, EACCES, ErrorCode::PathFileAccessError},
      {Call::Open, EPERM, ErrorCode::PathFileAccessError},
      {Call::Open, EISDIR, ErrorCode::PathFileAccessError},
      {Call::Open, EROFS, ErrorCode::PathFileAccessError},
      {Call::Open, EIO, ErrorCode::PathFileAccessError},
      {Call::Open, EINTR, std::nullopt},
      {Call::Read, EAGAIN, ErrorCode::PermissionDenied},
      {Call::Read, EIO, ErrorCode::PathFileAccessError},
      {Call::Read, EISDIR, ErrorCode::PathFileAccessError},
      {Call::Read, EINVAL, ErrorCode::PathFileAccessError},
      {Call::Read, EINTR, std::nullopt},
  };
  const std::string picture = Pattern(4000, 11);
  WriteFile("picture.raw", picture);
  const size_t openBefore = OpenDescriptors();
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(std::string(c.call == Call::Open ? "open" : "read") + " fails with " +
                 std::strerror(c.error));
    PictureFileAccess access = SystemPictureFileAccess();
    if (c.call == Call::Open) {
      access.open = RefusingOpen;
    } else {
      access.read = RefusingRead;
    }
    refusedErrno = c.error;
    refusalsLeft = c.code ? Always : 1;
    const PictureFileAccess before = UsePictureFileAccess(access);
    const LoadOutcome outcome = Load("picture.raw");
    UsePictureFileAccess(before);
    if (c.code) {
      EXPECT_EQ(outcome.exitStatus, 255);
      EXPECT_TRUE(ScreenShows(ReportLineOf(*c.code))) << "expected: " << ReportLineOf(*c.code);
      EXPECT_EQ(outcome.buffer, PreviousFrame());
    } else {
      EXPECT_FALSE(outcome.exitStatus.has_value());
      EXPECT_EQ(refusalsLeft, 0) << "the call was not made";
      EXPECT_EQ(outcome.buffer[1], static_cast<int16_t>(static_cast<unsigned char>(picture[0])));
      EXPECT_EQ(outcome.buffer[4000],
                static_cast<int16_t>(static_cast<unsigned char>(picture[3999])));
    }
  }
  EXPECT_EQ(OpenDescriptors(), openBefore);
}

}  // namespace
