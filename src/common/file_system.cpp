/*
 * Gives picture files an exact read: a short read raises EInOutError with kReadPastEnd.
 */
#include "common/file_system.h"

#include "common/error_codes.h"
#include "common/errors.h"

namespace ostrabel {

void PictureFile::ReadExact(int64_t offset, void* buffer, size_t n) {
  if (ReadAt(offset, buffer, n) != n) throw EInOutError(kReadPastEnd, RaiseSite());
}

}  // namespace ostrabel
