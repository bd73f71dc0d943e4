// The system's error numbers as the tool's codes (common/error_codes.h).
#pragma once

namespace ostrabel {

int ErrorCodeFromSystem(int systemError);

// Raises EInOutError for the calling thread's last system error.
[[noreturn]] void RaiseLastError(const void* where);

}  // namespace ostrabel
