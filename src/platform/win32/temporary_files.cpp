/*
 * Names the temporaries a save writes beside a document and deletes those a finished run left.
 * RemoveIfDeadRunsTemporary checks one entry of a folder listing in turn: it must be a plain file,
 * its name must parse back to a process id in exactly the form TemporaryName builds, that id must
 * not be ours and its process must have ended, and the file's owner must be this process's user;
 * only an entry passing every check is deleted. The entry's bare name is resolved against the
 * current folder, so the caller must be listing that folder.
 */
#include "platform/win32/temporary_files.h"

#include <cstring>
#include <vector>

#include "platform/win32/handles.h"

namespace ostrabel::win32 {
namespace {

constexpr const char* kPrefix = ".ostrabel-";
constexpr const char* kSuffix = ".tmp";

// The process id in a name of the tool's own temporary naming, or 0 where it is not one.
DWORD ProcessOfTemporary(const char* name) {
  const size_t prefix = std::strlen(kPrefix);
  if (std::strncmp(name, kPrefix, prefix) != 0) return 0;
  const char* at = name + prefix;
  unsigned long long pid = 0;
  const char* digits = at;
  while (*at >= '0' && *at <= '9' && at - digits < 10) pid = pid * 10 + (*at++ - '0');
  if (at == digits || *at != '-' || pid == 0 || pid > 0xFFFFFFFFull) return 0;
  const char* counter = ++at;
  while (*at >= '0' && *at <= '9' && at - counter < 10) ++at;
  if (at == counter || std::strcmp(at, kSuffix) != 0) return 0;
  return static_cast<DWORD>(pid);
}

bool ProcessIsGone(DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  // Only an id no process has counts as gone; access denied or any other failure keeps the file.
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// Whether the file's owner is the user this process runs as.
bool OwnedByUs(const char* name) {
  DWORD needed = 0;
  GetFileSecurityA(name, OWNER_SECURITY_INFORMATION, nullptr, 0, &needed);
  // The first call only asks for the size; a size still 0 means the file could not be asked at
  // all.
  if (needed == 0) return false;
  std::vector<char> descriptor(needed);
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetFileSecurityA(name, OWNER_SECURITY_INFORMATION, descriptor.data(), needed, &needed) ||
      !GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || owner == nullptr) {
    return false;
  }
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  HandleGuard tokenGuard(token);
  GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
  std::vector<char> user(needed);
  if (needed == 0 || !GetTokenInformation(token, TokenUser, user.data(), needed, &needed)) {
    return false;
  }
  return EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid) != FALSE;
}

}  // namespace

std::string TemporaryName(const std::string& folder, unsigned attempt) {
  return folder + kPrefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) +
         kSuffix;
}

bool RemoveIfDeadRunsTemporary(const WIN32_FIND_DATAA& entry) {
  if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;
  }
  const DWORD pid = ProcessOfTemporary(entry.cFileName);
  if (pid == 0 || pid == GetCurrentProcessId() || !ProcessIsGone(pid)) return false;
  // A file of the right name that another user made stays.
  if (!OwnedByUs(entry.cFileName)) return false;
  return DeleteFileA(entry.cFileName) != FALSE;
}

}  // namespace ostrabel::win32
