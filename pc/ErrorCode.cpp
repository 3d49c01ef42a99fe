// The fixed texts of the error codes and the report line built from them.
#include "pc/ErrorCode.h"

#include <array>
#include <cstdio>

namespace {

// The program's module name, always eight characters, blank-filled on the right.
constexpr std::string_view ModuleName = "QRAIN   ";

// The code segment that the report names; the offset tells which operation failed.
constexpr unsigned ReportSegment = 0x1A2F;

struct ErrorEntry {
  ErrorCode code;
  std::string_view text;
  unsigned offset;
};

constexpr std::array<ErrorEntry, 9> ErrorTable{{
    {ErrorCode::IllegalFunctionCall, "Illegal function call", 0x0144},
    {ErrorCode::Overflow, "Overflow", 0x0E26},
    {ErrorCode::OutOfMemory, "Out of memory", 0x0B58},
    {ErrorCode::FileNotFound, "File not found", 0x0E0A},
    {ErrorCode::InputPastEndOfFile, "Input past end of file", 0x0E3C},
    {ErrorCode::TooManyFiles, "Too many files", 0x0E0A},
    {ErrorCode::PermissionDenied, "Permission denied", 0x0E0A},
    {ErrorCode::PathFileAccessError, "Path/File access error", 0x0E0A},
    {ErrorCode::PathNotFound, "Path not found", 0x0E0A},
}};

const ErrorEntry& EntryOf(ErrorCode code) {
  for (const ErrorEntry& entry : ErrorTable) {
    if (entry.code == code) {
      return entry;
    }
  }
  return ErrorTable[0];
}

}  // namespace

std::string_view ErrorText(ErrorCode code) { return EntryOf(code).text; }

std::string ErrorReport(ErrorCode code) {
  const ErrorEntry& entry = EntryOf(code);
  std::array<char, 16> location{};
  std::snprintf(location.data(), location.size(), "%04X:%04X", ReportSegment, entry.offset);
  std::string report;
  report += entry.text;
  report += " in ";
  report += "module ";
  report += ModuleName;
  report += " at address ";
  report += location.data();
  return report;
}
