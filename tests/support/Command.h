// A shell command run to its end for a test: what it wrote on its standard output and its wait
// status.
#pragma once

#include <string>

struct CommandResult {
  std::string output;
  int status = -1;  // as waitpid gives it; -1 when the command could not be started

  bool Succeeded() const;
};

CommandResult RunCommand(const std::string& command);
