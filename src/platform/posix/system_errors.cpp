#include "platform/system_errors.h"

#include <cerrno>

#include "common/error_codes.h"
#include "common/errors.h"

namespace ostrabel {

int ErrorCodeFromSystem(int systemError) {
  switch (systemError) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kAccessDenied;
    case EWOULDBLOCK:
      return kSharingViolation;
    case EPIPE:
      return kBrokenPipe;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    default:
      return systemError;
  }
}

void RaiseLastError(const void* where) {
  throw EInOutError(ErrorCodeFromSystem(errno), where);
}

}  // namespace ostrabel
