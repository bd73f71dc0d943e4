#include "platform/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/errors.h"
#include "platform/system_errors.h"

namespace ostrabel {

bool StandardOutput::IsTerminal() {
  struct stat info;
  return fstat(STDOUT_FILENO, &info) == 0 && S_ISCHR(info.st_mode);
}

void StandardOutput::Emit(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseLastError(RaiseSite());
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace ostrabel
