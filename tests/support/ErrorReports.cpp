// The look-up in the hand-written table of report lines.
#include "tests/support/ErrorReports.h"

#include <gtest/gtest.h>

std::string ReportLineOf(ErrorCode code) {
  for (const WrittenReport& report : WrittenReports) {
    if (report.code == code) {
      return std::string(report.line);
    }
  }
  ADD_FAILURE() << "no written report for code " << static_cast<int>(code);
  return "(no written report)";
}
