#include "platform/process.h"

#include <dlfcn.h>
#include <unistd.h>

#include <csignal>

#include "common/pixels_per_inch.h"
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ostrabel {

void PrepareProcess() {
  // A closed pipe or a file-size limit must give a write error the tool can report, not a kill.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#ifdef __GLIBC__
  // Keep freed memory for the next document: giving the top of the heap back after every
  // document costs a system call and a TLB flush on every processor each time.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // The shell has split the command line already. An empty argument (a lone pair of quotes)
  // does not count, as when the tool splits a command line itself.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '\0') arguments.emplace_back(argv[i]);
  }
  return arguments;
}

std::string ModuleName() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "ostrabel";
  std::string name(path, static_cast<size_t>(length));
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

uint32_t ImageOffset(const void* address) {
  Dl_info info;
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return 0;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) -
                               reinterpret_cast<uintptr_t>(info.dli_fbase));
}

int32_t ScreenPixelsPerInch() {
  return kDefaultPixelsPerInch;
}

}  // namespace ostrabel
