// The errors that stop the demo, each a small number with a fixed text, and the one-line report
// that StopWithError writes for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class ErrorCode : int16_t {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  FileNotFound = 53,
  InputPastEndOfFile = 62,
  TooManyFiles = 67,
  PermissionDenied = 70,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

// The fixed text of a code, for example "File not found".
std::string_view ErrorText(ErrorCode code);

// The report line without its line ends: the text, " in ", "module ", the eight-character module
// name, " at address " and the location as SSSS:OOOO in upper-case hexadecimal.
std::string ErrorReport(ErrorCode code);
