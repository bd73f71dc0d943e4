#include "platform/posix/temporary_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/posix/descriptors.h"

namespace ostrabel::posix {
namespace {

constexpr const char* kPrefix = ".ostrabel-";
constexpr size_t kHexDigits = 16;

std::string RandomName() {
  unsigned char random[kHexDigits / 2];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    std::random_device device;
    for (auto& byte : random) byte = static_cast<unsigned char>(device());
  }
  std::string name = kPrefix + std::to_string(getpid()) + "-";
  char hex[3];
  for (const unsigned char byte : random) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    name += hex;
  }
  return name;
}

// The process id in a name of the tool's own temporary naming, or 0 where it is not one.
pid_t ProcessOfTemporary(const char* name) {
  const size_t prefix = std::strlen(kPrefix);
  if (std::strncmp(name, kPrefix, prefix) != 0) return 0;
  const char* at = name + prefix;
  long long pid = 0;
  const char* digits = at;
  while (*at >= '0' && *at <= '9' && at - digits < 10) pid = pid * 10 + (*at++ - '0');
  if (at == digits || *at != '-' || pid <= 0) return 0;
  ++at;
  for (size_t i = 0; i < kHexDigits; ++i, ++at) {
    if (!((*at >= '0' && *at <= '9') || (*at >= 'a' && *at <= 'f'))) return 0;
  }
  return *at == '\0' ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

std::string TemporaryName() {
  return RandomName();
}

std::string BackupName() {
  return RandomName() + ".bak";
}

bool RemoveIfDeadRunsTemporary(int folder, const char* name) {
  const pid_t pid = ProcessOfTemporary(name);
  if (pid == 0 || pid == getpid()) return false;
  struct stat info;
  if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != Runner() || info.st_nlink != 1) {
    return false;
  }
  // A live process of another user answers EPERM; only "no such process" is dead. A file of a
  // live run on another machine (a shared folder) may be taken too: that run's rename then
  // fails and its page keeps its old content.
  if (kill(pid, 0) == 0 || errno != ESRCH) return false;
  return unlinkat(folder, name, 0) == 0;
}

}  // namespace ostrabel::posix
