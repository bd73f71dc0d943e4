// Runs the built ostrabel binary the way a user would, and captures what it prints.
#pragma once

#include <string>
#include <vector>

namespace ostrabel::test {

struct RunResult {
  std::string output;  // every byte written to standard output
  std::string errors;  // every byte written to standard error (the tool writes none)
  int status = -1;     // exit status, or 128 + signal
};

struct RunOptions {
  std::vector<std::string> prefix;  // a command to run the binary under, e.g. prlimit
};

// Runs the binary in `folder` with `arguments`; standard output is a pipe.
RunResult RunOstrabel(const std::string& folder, const std::vector<std::string>& arguments,
                      const RunOptions& options = {});

std::string BinaryPath();

}  // namespace ostrabel::test
