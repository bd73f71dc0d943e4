#include "platform/process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/pixels_per_inch.h"
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ostrabel {

bool PrepareProcess() {
  // A closed descriptor 0, 1 or 2 would be the first a file is opened as. /dev/null takes each,
  // opened for reading only, so a closed output still fails its first write (EBADF).
  bool outputOpen = true;
  for (int standard = 0; standard <= 2; ++standard) {
    if (fcntl(standard, F_GETFD) != -1 || errno != EBADF) continue;
    if (standard == 1) outputOpen = false;
    int handle = open("/dev/null", O_RDONLY | O_NOCTTY);
    // Without /dev/null, any descriptor of a file that is never written will do.
    if (handle < 0) handle = open("/", O_RDONLY | O_DIRECTORY);
    if (handle >= 0 && handle != standard) {
      dup2(handle, standard);
      close(handle);
    }
  }
  // A closed pipe or a file-size limit must give a write error the tool can report, not a kill.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#ifdef __GLIBC__
  // Keep freed memory for the next document: giving the top of the heap back after every
  // document costs a system call and a TLB flush on every processor each time.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  return outputOpen;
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
