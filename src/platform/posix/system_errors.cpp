#include "platform/system_errors.h"

#include <cerrno>
#include <iterator>

#include "common/error_codes.h"
#include "common/errors.h"

namespace ostrabel {
namespace {

struct ErrorPair {
  int systemError;
  int code;
};

// Every error the file and console operations can meet, with its Windows counterpart: the code
// picks the failure report's message, so no errno may come out as a code that means another
// thing (EIO is errno 5, but 5 is "access denied").
constexpr ErrorPair kErrorTable[] = {
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {ENAMETOOLONG, kPathNotFound},
    {ELOOP, kPathNotFound},
    {EMFILE, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},
    {EISDIR, kAccessDenied},
    {EROFS, kAccessDenied},
    {ETXTBSY, kAccessDenied},
    {EWOULDBLOCK, kSharingViolation},
    {EPIPE, kBrokenPipe},
    {ENOSPC, kDiskFull},
    {EDQUOT, kDiskFull},
    {EFBIG, kDiskFull},
    {ENOSYS, 1},         // ERROR_INVALID_FUNCTION
    {EBADF, 6},          // ERROR_INVALID_HANDLE
    {ENOMEM, 8},         // ERROR_NOT_ENOUGH_MEMORY
    {EXDEV, 17},         // ERROR_NOT_SAME_DEVICE
    {ENOMEDIUM, 21},     // ERROR_NOT_READY
    {ESPIPE, 25},        // ERROR_SEEK
    {EDEADLK, 33},       // ERROR_LOCK_VIOLATION
    {ENOLCK, 36},        // ERROR_SHARING_BUFFER_EXCEEDED
    {ENOTSUP, 50},       // ERROR_NOT_SUPPORTED (EOPNOTSUPP is the same number on Linux)
    {ENXIO, 55},         // ERROR_DEV_NOT_EXIST
    {ENODEV, 55},        // ERROR_DEV_NOT_EXIST
    {ENETDOWN, 59},      // ERROR_UNEXP_NET_ERR: a network file system lost its server
    {ENETUNREACH, 59},   //
    {ENETRESET, 59},     //
    {ECONNABORTED, 59},  //
    {ECONNRESET, 59},    //
    {ECONNREFUSED, 59},  //
    {EHOSTDOWN, 59},     //
    {EHOSTUNREACH, 59},  //
    {ESTALE, 64},        // ERROR_NETNAME_DELETED
    {EEXIST, 80},        // ERROR_FILE_EXISTS
    {EINVAL, 87},        // ERROR_INVALID_PARAMETER
    {ENOTEMPTY, 145},    // ERROR_DIR_NOT_EMPTY
    {EBUSY, 170},        // ERROR_BUSY
    {EFAULT, 487},       // ERROR_INVALID_ADDRESS
    {EOVERFLOW, 534},    // ERROR_ARITHMETIC_OVERFLOW
    {EINTR, 995},        // ERROR_OPERATION_ABORTED
    {ECANCELED, 995},    //
    {EIO, 1117},         // ERROR_IO_DEVICE
    {EMLINK, 1142},      // ERROR_TOO_MANY_LINKS
    {EBADMSG, 1392},     // ERROR_FILE_CORRUPT
    {EUCLEAN, 1392},     //
    {ETIMEDOUT, 1460},   // ERROR_TIMEOUT
};

}  // namespace

int ErrorCodeFromSystem(int systemError) {
  for (const ErrorPair& pair : kErrorTable) {
    if (pair.systemError == systemError) return pair.code;
  }
  // Windows keeps codes with bit 29 set for applications: such a number names no system error,
  // and still shows which errno it came from.
  return kApplicationErrorBit | systemError;
}

void RaiseLastError(const void* where) {
  throw EInOutError(ErrorCodeFromSystem(errno), where);
}

}  // namespace ostrabel
