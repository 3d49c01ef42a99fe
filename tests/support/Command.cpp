/*
 * Runs commands and programs to their end for tests and collects what they wrote: shell commands
 * through a pipe, direct programs through files read back after the wait.
 */
#include "tests/support/Command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

bool CommandResult::Succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  char buffer[4096];
  // A read of zero bytes ends the loop, so pclose comes only after the output is drained.
  while (const size_t length = std::fread(buffer, 1, sizeof buffer, pipe)) {
    result.output.append(buffer, length);
  }
  result.status = pclose(pipe);
  return result;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingDirectory, const std::string& outputFolder) {
  const std::string outPath = outputFolder + "/stdout.txt";
  const std::string errPath = outputFolder + "/stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    // The chdir comes first, so a relative output folder would resolve differently here than in
    // the parent, which reads the files back.
    if (chdir(workingDirectory.c_str()) != 0 || !freopen("/dev/null", "r", stdin) ||
        !freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) {
      _exit(127);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers inherited
    // from the test process.
    _exit(126);
  }
  ProgramRun run;
  int waitStatus = 0;
  if (child < 0 || waitpid(child, &waitStatus, 0) != child) {
    return run;
  }
  // An exit with 3 gives 3; death by a signal gives -1.
  run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  run.standardOutput = ReadWholeFile(outPath);
  run.standardError = ReadWholeFile(errPath);
  return run;
}
