// Every report line that StopWithError can write, spelled out by hand as the viewer reads it, so
// that the tests compare what the demo shows with these words and not with the demo's own table.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "pc/ErrorCode.h"

struct WrittenReport {
  ErrorCode code;
  std::string_view line;
};

// The text, " in module ", the module name filled to eight characters, " at address " and the
// location: the code segment 1A2F, and an offset that tells which operation failed.
constexpr std::array<WrittenReport, 9> WrittenReports{{
    {ErrorCode::IllegalFunctionCall,
     "Illegal function call in module QRAIN    at address 1A2F:0144"},
    {ErrorCode::Overflow, "Overflow in module QRAIN    at address 1A2F:0E26"},
    {ErrorCode::OutOfMemory, "Out of memory in module QRAIN    at address 1A2F:0B58"},
    {ErrorCode::FileNotFound, "File not found in module QRAIN    at address 1A2F:0E0A"},
    {ErrorCode::InputPastEndOfFile,
     "Input past end of file in module QRAIN    at address 1A2F:0E3C"},
    {ErrorCode::TooManyFiles, "Too many files in module QRAIN    at address 1A2F:0E0A"},
    {ErrorCode::PermissionDenied, "Permission denied in module QRAIN    at address 1A2F:0E0A"},
    {ErrorCode::PathFileAccessError,
     "Path/File access error in module QRAIN    at address 1A2F:0E0A"},
    {ErrorCode::PathNotFound, "Path not found in module QRAIN    at address 1A2F:0E0A"},
}};

// The line of `code` from the table above; a code missing from it fails the test that asks.
std::string ReportLineOf(ErrorCode code);
