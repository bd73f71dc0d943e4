#pragma once

#include <cstdint>
#include <string>

namespace ostrabel {

// "Exception KIND in Modul MODULE bei XXXXXXXX." LF, then the message with a full stop, CR LF.
std::string FormatFailureReport(const std::string& kind, const std::string& message,
                                const std::string& module, uint32_t location);

}  // namespace ostrabel
