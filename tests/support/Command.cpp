#include "tests/support/Command.h"

#include <sys/wait.h>

#include <cstdio>

bool CommandResult::Succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  char buffer[4096];
  while (const size_t length = std::fread(buffer, 1, sizeof buffer, pipe)) {
    result.output.append(buffer, length);
  }
  result.status = pclose(pipe);
  return result;
}
