#include "platform/process.h"

#include <windows.h>

#include "common/command_line.h"
#include "common/pixels_per_inch.h"

namespace ostrabel {

bool PrepareProcess() {
  // A console tool never shows a dialog, not even for a drive without a medium.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
  // Handles are never reused as standard ones here; a process started without an output has
  // none, and its first write fails.
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  return output != nullptr && output != INVALID_HANDLE_VALUE;
}

std::vector<std::string> ProgramArguments(int, char**) {
  // Windows hands over one command-line text; the tool splits it by its own rules, not by those
  // of the C runtime that made argv.
  std::vector<std::string> arguments = SplitCommandLine(GetCommandLineA());
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program's name
  return arguments;
}

std::string ModuleName() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "ostrabel.exe";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

uint32_t ImageOffset(const void* address) {
  if (address == nullptr) return 0;
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCSTR>(address), &module)) {
    module = GetModuleHandleA(nullptr);
  }
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) -
                               reinterpret_cast<uintptr_t>(module));
}

int32_t ScreenPixelsPerInch() {
  // A session without a screen (a service, a headless Wine) has no device context to ask.
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return kDefaultPixelsPerInch;
  const int pixels = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return pixels > 0 ? pixels : kDefaultPixelsPerInch;
}

}  // namespace ostrabel
