// The system calls every POSIX room makes, each done once here the careful way: retried on
// EINTR, failures raised with the tool's code, descriptors closed whatever happens.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_system.h"

namespace ostrabel::posix {

// Permission bits with set-user-ID, set-group-ID and sticky: what a replaced document keeps.
inline constexpr mode_t kModeBits = 07777;
// Temporary and spill files: readable and writable by their owner alone.
inline constexpr mode_t kTemporaryMode = 0600;

// A name with a NUL byte would be cut short by the system and name another file.
bool NameIsUsable(const std::string& name);

// The user running the tool (its effective id), asked of the system once.
uid_t Runner();

[[noreturn]] void RaiseCode(int code, const void* where);

// Owns a descriptor and closes it when the scope ends, unless released.
class HandleGuard {
 public:
  explicit HandleGuard(int handle = -1) : handle_(handle) {}
  ~HandleGuard();
  HandleGuard(HandleGuard&& other) noexcept : handle_(other.Release()) {}
  HandleGuard& operator=(HandleGuard&& other) noexcept;
  bool Held() const { return handle_ >= 0; }
  int Get() const { return handle_; }
  int Release() {
    const int handle = handle_;
    handle_ = -1;
    return handle;
  }

 private:
  int handle_;
};

// openat, retried on EINTR; -1 with errno set on failure.
int OpenAt(int base, const char* name, int flags, mode_t mode = 0);
// openat for reading, asking the system not to move the access time where `mayKeepTime` (the
// user owns the file, or is root), and without that where the system refuses it.
int OpenQuietly(int base, const char* name, int flags, bool mayKeepTime);
// Closes, raising a failure the system reports (a deferred write error shows here on network
// and FUSE file systems); the guard is empty afterwards.
void CloseChecked(HandleGuard& handle);
// Whether the file holds exactly `bytes`, read from its start through the descriptor.
bool HoldsExactly(int handle, std::string_view bytes);

// A lock taken without waiting; false when another process holds a conflicting one.
bool TryLock(int handle, int operation);

void WriteAll(int handle, std::string_view bytes);
void WriteAllAt(int handle, std::string_view bytes, off_t offset);
// Up to n bytes from offset on, fewer where the file ends first (or, for a FIFO, where it has no
// data now).
size_t ReadUpTo(int handle, uint64_t offset, char* buffer, size_t n);
// Every piece of the content, from its first: at the file's position, or from offset 0 on.
void WriteContent(int handle, ContentSource& content);
void WriteContentAt(int handle, ContentSource& content);
void SyncData(int handle);

// A path split into its folder part (empty: none) and its last part.
struct PathParts {
  std::string folder;
  std::string name;
};
PathParts SplitPath(const std::string& path);

// A folder's descriptor: relative to `base` (a descriptor or AT_FDCWD), "" meaning base itself.
HandleGuard OpenFolder(int base, const std::string& folder);

bool SameFile(const struct stat& a, const struct stat& b);

// Errors that say a way of writing is not open to us here (a folder we may not write, a sticky
// folder, an owner we may not give away, an attribute we may not set), as opposed to errors of
// the disk itself, which end the document.
bool RefusedByRights(int error);

}  // namespace ostrabel::posix
