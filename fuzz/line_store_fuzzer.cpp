// The line store on arbitrary bytes: splitting, joining and splitting again gives the same lines
// and the same tail, and joining is then stable. Loading the bytes from a file must give what
// splitting gives, and saving must write what joining gives, whatever shortcut either takes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "document/line_store.h"

namespace {

// One file per fuzzing process, in memory where the system offers it, removed at exit.
struct DocumentFile {
  DocumentFile() {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path = std::string(folder) + "/ostrabel-fuzz-" + std::to_string(getpid()) + ".htm";
  }
  ~DocumentFile() { unlink(path.c_str()); }
  std::string path;
};

const std::string& DocumentPath() {
  static const DocumentFile file;
  return file.path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ostrabel::DocumentText first = ostrabel::SplitText(bytes);
  const std::string joined = ostrabel::JoinText(first.lines, first.tail);
  const ostrabel::DocumentText second = ostrabel::SplitText(joined);
  if (second.lines != first.lines || second.tail != first.tail) std::abort();
  if (ostrabel::JoinText(second.lines, second.tail) != joined) std::abort();

  const std::string& path = DocumentPath();
  WriteFile(path, bytes);
  ostrabel::RunState state;
  ostrabel::LoadDocument(path, state);
  if (state.Lines != first.lines || state.TextTail != first.tail) std::abort();
  ostrabel::SaveDocument(path, state);
  if (ReadFile(path) != joined) std::abort();
  if (state.Lines != first.lines || state.TextTail != first.tail) std::abort();  // left as it was
  return 0;
}
