#include "platform/system_errors.h"

#include <windows.h>

#include "common/error_codes.h"
#include "common/errors.h"

namespace ostrabel {

// The tool's codes are the Windows numbering itself.
int ErrorCodeFromSystem(int systemError) {
  return systemError;
}

void RaiseLastError(const void* where) {
  throw EInOutError(ErrorCodeFromSystem(static_cast<int>(GetLastError())), where);
}

}  // namespace ostrabel
