// A shell command run to its end for a test: what it wrote on its standard output and its wait
// status; and a program run without a shell, its arguments given as they are (any bytes but
// zero), with what it wrote on both its streams.
#pragma once

#include <string>
#include <vector>

struct CommandResult {
  std::string output;
  int status = -1;  // as waitpid gives it; -1 when the command could not be started

  bool Succeeded() const;
};

CommandResult RunCommand(const std::string& command);

// The bytes of the file at `path`; empty where it cannot be read.
std::string ReadWholeFile(const std::string& path);

struct ProgramRun {
  int status = -1;  // the exit status, or -1 when the program did not exit by itself
  std::string standardOutput;
  std::string standardError;
};

// Runs `program` with `arguments` in `workingDirectory`, in a session of its own without a
// terminal and with nothing on its standard input; its standard output and error go to files in
// `outputFolder` (stdout.txt, stderr.txt) and are read back.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingDirectory, const std::string& outputFolder);
