// Shared pieces of the end-to-end tests: the banner, report lines, and folder snapshots.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "e2e/run_binary.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace ostrabel::test {

inline const std::string kBanner =
    "Ostrabel v1.03 (c) 2026 the Ostrabel developers\r\n"
    "\r\n";

inline std::string Report(const std::string& figure) {
  return "  ===================\r\n  " + figure + " kB\r\n\r\n";
}

// The failure report with its location (which depends on the build) replaced by XXXXXXXX.
inline std::string MaskLocation(std::string output) {
  const std::string marker = " bei ";
  for (size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1)) {
    const size_t digits = at + marker.size();
    if (digits + 10 > output.size() || output.compare(digits + 8, 2, ".\n") != 0) continue;
    bool hex = true;
    for (size_t i = digits; i < digits + 8; ++i) {
      const char c = output[i];
      hex = hex && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    }
    if (hex) output.replace(digits, 8, "XXXXXXXX");
  }
  return output;
}

inline std::string FailureReport(const std::string& kind, const std::string& message) {
  return "Exception " + kind + " in Modul " + ModuleFileName() + " bei XXXXXXXX.\n" + message +
         ".\r\n";
}

// The messages with a non-ASCII letter, as each binary writes them.
inline std::string InvalidBitmap() {
  return ForTarget("Bitmap ist ung\xC3\xBCltig", "Bitmap ist ung\xFCltig");
}
inline std::string InvalidMetafile() {
  return ForTarget("Metadatei ist ung\xC3\xBCltig", "Metadatei ist ung\xFCltig");
}
inline std::string InvalidFileName() {
  return ForTarget("Ung\xC3\xBCltiger Dateiname", "Ung\xFCltiger Dateiname");
}

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Cases that cannot stand under AddressSanitizer skip themselves with the reason.
#define OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY(why) \
  if (::ostrabel::test::kAddressSanitizer) GTEST_SKIP() << "not under AddressSanitizer: " << why

// Every regular file below a folder, by relative path, with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder);

// A run under `timeout 20`: a hang shows as status 124 instead of a test that never ends.
inline RunResult RunBounded(const std::string& folder,
                            const std::vector<std::string>& arguments = {}) {
  RunOptions options;
  options.prefix = {"timeout", "20"};
  RunResult result = RunOstrabel(folder, arguments, options);
  EXPECT_EQ(result.errors, "");
  result.output = MaskLocation(result.output);
  return result;
}

}  // namespace ostrabel::test
