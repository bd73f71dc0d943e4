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

// The binary under test: OSTRABEL_BINARY, or the last word of the environment variable
// OSTRABEL_TEST_BINARY, whose earlier words are a command to run it under. So
// OSTRABEL_TEST_BINARY="wine64 /path/ostrabel.exe" runs the suite against the Windows build.
std::string BinaryPath();
// The words that start the binary (runner, then binary), and the same quoted for a shell.
std::vector<std::string> BinaryCommand();
std::string BinaryShellCommand();
// Whether the binary under test is a Windows program (ostrabel.exe).
bool TargetIsWindows();
// The binary's file name as its failure report names it: ostrabel, or ostrabel.exe.
std::string ModuleFileName();
// Of two literal texts, the one the binary under test writes: the Linux binary's, or
// ostrabel.exe's (which writes its messages in Windows-1252).
std::string ForTarget(const std::string& linuxText, const std::string& windowsText);

// The one way a case says which binary it needs, first thing in its body (or its fixture's
// SetUp): it is skipped, with the reason, against the other. Both runners run every case.
// Linux only: flock, setpriv, prlimit, symbolic links, permission bits, the Linux search order.
#define OSTRABEL_LINUX_BINARY_ONLY(why) \
  if (::ostrabel::test::TargetIsWindows()) GTEST_SKIP() << "Linux binary only: " << why
// Windows only: raw command lines, share modes, file attributes, what only ostrabel.exe shows.
#define OSTRABEL_WINDOWS_BINARY_ONLY(why) \
  if (!::ostrabel::test::TargetIsWindows()) GTEST_SKIP() << "ostrabel.exe only: " << why

}  // namespace ostrabel::test
