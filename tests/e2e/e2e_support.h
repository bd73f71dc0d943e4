// Shared pieces of the end-to-end tests: the banner, report lines, and folder snapshots.
#pragma once

#include <map>
#include <regex>
#include <string>

#include "e2e/run_binary.h"
#include "support/test_support.h"

namespace ostrabel::test {

inline const std::string kBanner =
    "Ostrabel v1.03 (c) 2026 the Ostrabel developers\r\n"
    "\r\n";

inline std::string Report(const std::string& figure) {
  return "  ===================\r\n  " + figure + " kB\r\n\r\n";
}

// The failure report with its location (which depends on the build) replaced by XXXXXXXX.
inline std::string MaskLocation(const std::string& output) {
  static const std::regex location(" bei [0-9A-F]{8}\\.\n");
  return std::regex_replace(output, location, " bei XXXXXXXX.\n");
}

inline std::string FailureReport(const std::string& kind, const std::string& message) {
  return "Exception " + kind + " in Modul ostrabel bei XXXXXXXX.\n" + message + ".\r\n";
}

// Every regular file below a folder, by relative path, with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder);

}  // namespace ostrabel::test
