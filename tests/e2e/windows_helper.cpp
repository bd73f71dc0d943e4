// A small Windows program the end-to-end tests run under Wine next to ostrabel.exe, to do what
// only a Windows process can: hold a file open with a share mode, set file attributes, list a
// folder as the system's search delivers it, and start ostrabel.exe with a raw command line.
//   hold NAME read|none   opens NAME for reading and writing, letting others read it (read) or
//                         nothing (none); prints "held" and keeps it open until stdin ends
//   attrib NAME [r][h][s] sets the read-only, hidden and system attributes as given
//   list                  prints the names of the current folder in the search's order
//   run PROGRAM           runs PROGRAM with the command line in OSTRABEL_COMMAND_LINE and exits
//                         with its status
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Fail(const char* what) {
  std::printf("%s failed %lu\n", what, static_cast<unsigned long>(GetLastError()));
  return 2;
}

int Hold(const char* name, const char* share) {
  const DWORD mode = std::strcmp(share, "read") == 0 ? FILE_SHARE_READ : 0;
  HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, mode, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail("hold");
  std::printf("held\n");
  std::fflush(stdout);
  char buffer[64];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
         got > 0) {
  }
  CloseHandle(file);
  return 0;
}

int Attrib(const char* name, const char* flags) {
  DWORD attributes = 0;
  if (std::strchr(flags, 'r')) attributes |= FILE_ATTRIBUTE_READONLY;
  if (std::strchr(flags, 'h')) attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (std::strchr(flags, 's')) attributes |= FILE_ATTRIBUTE_SYSTEM;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileAttributesA(name, attributes)) return Fail("attrib");
  return 0;
}

int List() {
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA("*", &entry);
  if (search == INVALID_HANDLE_VALUE) return Fail("list");
  do {
    std::printf("%s\n", entry.cFileName);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return 0;
}

int Run(const char* program) {
  char commandLine[32768];
  const DWORD length =
      GetEnvironmentVariableA("OSTRABEL_COMMAND_LINE", commandLine, sizeof commandLine);
  if (length == 0 || length >= sizeof commandLine) return Fail("run: OSTRABEL_COMMAND_LINE");
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return Fail("run");
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 2;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in LF alone
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "hold" && argc == 4) return Hold(argv[2], argv[3]);
  if (command == "attrib" && argc == 4) return Attrib(argv[2], argv[3]);
  if (command == "list" && argc == 2) return List();
  if (command == "run" && argc == 3) return Run(argv[2]);
  std::printf("usage: hold NAME read|none | attrib NAME FLAGS | list | run PROGRAM\n");
  return 2;
}
