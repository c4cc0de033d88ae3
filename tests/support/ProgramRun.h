#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestGame.h"

namespace testing_support {

// What a program run as a user runs it said and returned.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the program with the arguments, its output and errors kept apart in the scratch
// directory. `prefix` is shell text run first in the same shell (limits, say); a timeout above
// 0 stops a program that runs longer, which then fails with another status.
inline Outcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const TempDirectory& scratch, const std::string& prefix = "", int timeoutSeconds = 0) {
  std::string command = prefix + "exec ";
  if (timeoutSeconds > 0) command += "timeout " + std::to_string(timeoutSeconds) + " ";
  command += shellQuoted(program);
  for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
  const std::filesystem::path out = scratch.path() / "out.txt";
  const std::filesystem::path err = scratch.path() / "err.txt";
  command += " </dev/null >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
  const int status = std::system(("sh -c " + shellQuoted(command)).c_str());
  Outcome outcome;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = readFile(out);
  outcome.err = readFile(err);
  return outcome;
}

}  // namespace testing_support
