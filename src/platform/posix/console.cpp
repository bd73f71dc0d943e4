#include "platform/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "common/errors.h"
#include "platform/system_errors.h"

namespace ostrabel {

bool StandardOutput::IsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

TerminalCharset StandardOutput::Charset() {
  // Terminals here read UTF-8; the lone bytes 0x80 to 0x9F that an 8-bit one reads as C1
  // controls are shown as '?' as well.
  return TerminalCharset{};
}

void StandardOutput::Emit(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      // A parent may hand over a non-blocking descriptor: wait until it takes more.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{STDOUT_FILENO, POLLOUT, 0};
        if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      RaiseLastError(RaiseSite());
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace ostrabel
