/*
 * Formats a failure as a header line with kind, module and eight-digit hex location, then the
 * message.
 */
#include "app/failure_report.h"

#include <cstdio>

namespace ostrabel {

std::string FormatFailureReport(const std::string& kind, const std::string& message,
                                const std::string& module, uint32_t location) {
  char hex[9];
  // Pads to eight upper-case digits, so 0x1A2B prints as 00001A2B.
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(location));
  std::string report = "Exception " + kind + " in Modul " + module + " bei " + hex + ".\n";
  report += message;
  if (!message.empty() && message.back() != '.') report += '.';
  report += "\r\n";
  return report;
}

}  // namespace ostrabel
