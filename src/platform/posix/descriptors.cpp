/*
 * Wraps the POSIX calls the file code relies on. Interrupted calls are retried, failures are
 * raised as EInOutError through RaiseLastError or RaiseCode, and HandleGuard closes the
 * descriptors it owns when its scope ends. Reads and writes loop until the whole count is moved or
 * the file ends. The content writers rewind their source first, so every write starts from its
 * first piece.
 */
#include "platform/posix/descriptors.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/errors.h"
#include "platform/system_errors.h"

namespace ostrabel::posix {

bool NameIsUsable(const std::string& name) {
  return name.find('\0') == std::string::npos;
}

uid_t Runner() {
  // A function-local static, so geteuid runs only on the first call; later calls return the stored
  // id.
  static const uid_t runner = geteuid();
  return runner;
}

void RaiseCode(int code, const void* where) {
  throw EInOutError(code, where);
}

HandleGuard::~HandleGuard() {
  if (handle_ >= 0) close(handle_);
}

HandleGuard& HandleGuard::operator=(HandleGuard&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor already held before taking the other's; the self-move check keeps it
    // from closing the one it would then keep.
    if (handle_ >= 0) close(handle_);
    handle_ = other.Release();
  }
  return *this;
}

int OpenAt(int base, const char* name, int flags, mode_t mode) {
  int handle;
  do {
    handle = openat(base, name, flags, mode);
  } while (handle < 0 && errno == EINTR);
  return handle;
}

int OpenQuietly(int base, const char* name, int flags, bool mayKeepTime) {
  if (mayKeepTime) {
    // The system allows O_NOATIME only to the file's owner or a privileged user and answers EPERM
    // otherwise, so the open is tried again without it.
    const int handle = OpenAt(base, name, flags | O_NOATIME);
    // Root without CAP_FOWNER (in a user namespace, say) is refused.
    if (handle >= 0 || errno != EPERM) return handle;
  }
  return OpenAt(base, name, flags);
}

void CloseChecked(HandleGuard& handle) {
  // Released first, so the guard is empty even when close raises and its destructor cannot close
  // the descriptor a second time.
  const int released = handle.Release();
  // After EINTR the descriptor is closed all the same on Linux.
  if (released >= 0 && close(released) != 0 && errno != EINTR) RaiseLastError(RaiseSite());
}

bool HoldsExactly(int handle, std::string_view bytes) {
  constexpr size_t kChunk = 65536;
  // One byte more than a chunk, so a read can show that the file goes on past `bytes`. With 3
  // expected bytes, want is 4: a 3-byte file gives got 3 and true, and a 4-byte file gives got 4,
  // which is more than 3 remain, and false.
  std::string chunk(kChunk + 1, '\0');
  uint64_t offset = 0;
  for (;;) {
    const size_t want = std::min(kChunk, bytes.size() - static_cast<size_t>(offset)) + 1;
    const size_t got = ReadUpTo(handle, offset, chunk.data(), want);
    const std::string_view expected = bytes.substr(static_cast<size_t>(offset), got);
    if (got > bytes.size() - static_cast<size_t>(offset)) return false;  // longer now
    if (expected != std::string_view(chunk.data(), got)) return false;
    offset += got;
    if (got < want) return offset == bytes.size();
  }
}

bool TryLock(int handle, int operation) {
  int rc;
  do {
    rc = flock(handle, operation | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

void WriteAll(int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(handle, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseLastError(RaiseSite());
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void WriteAllAt(int handle, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = pwrite(handle, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseLastError(RaiseSite());
    }
    bytes.remove_prefix(static_cast<size_t>(written));
    offset += written;
  }
}

size_t ReadUpTo(int handle, uint64_t offset, char* buffer, size_t n) {
  size_t total = 0;
  while (total < n) {
    const ssize_t got =
        pread(handle, buffer + total, n - total, static_cast<off_t>(offset + total));
    if (got < 0) {
      if (errno == EINTR) continue;
      // A non-blocking FIFO with no data now: the bytes read so far are returned.
      if (errno == EAGAIN) break;
      RaiseLastError(RaiseSite());
    }
    // A read of 0 bytes is the end of the file.
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

void WriteContent(int handle, ContentSource& content) {
  content.Rewind();
  // An empty piece marks the end of the content.
  for (std::string_view piece = content.Next(); !piece.empty(); piece = content.Next()) {
    WriteAll(handle, piece);
  }
}

void WriteContentAt(int handle, ContentSource& content) {
  content.Rewind();
  off_t offset = 0;
  for (std::string_view piece = content.Next(); !piece.empty(); piece = content.Next()) {
    WriteAllAt(handle, piece, offset);
    // Each piece goes right after the last one from offset 0, whatever the descriptor's own
    // position.
    offset += static_cast<off_t>(piece.size());
  }
}

void SyncData(int handle) {
  int rc;
  do {
    rc = fdatasync(handle);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) RaiseLastError(RaiseSite());
}

PathParts SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  // "/x" gives "/" and "x", "a/b/c" gives "a/b" and "c", and a bare "name" gives "" and "name".
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

HandleGuard OpenFolder(int base, const std::string& folder) {
  // "." relative to `base` opens the folder `base` itself stands for.
  const char* path = folder.empty() ? "." : folder.c_str();
  int handle;
  do {
    handle = openat(base, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) RaiseLastError(RaiseSite());
  return HandleGuard(handle);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  // The same device and inode means the same file, even when it is reached by another name.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool RefusedByRights(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOTSUP ||
         error == EOPNOTSUPP;
}

}  // namespace ostrabel::posix
