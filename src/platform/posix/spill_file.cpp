#include "platform/posix/spill_file.h"

#include <fcntl.h>

#include <cstdlib>

#include "common/error_codes.h"
#include "common/errors.h"
#include "platform/posix/descriptors.h"

namespace ostrabel::posix {
namespace {

// Readable and writable by its owner alone, and gone with the last descriptor.
class PosixSpillFile final : public SpillFile {
 public:
  explicit PosixSpillFile(HandleGuard handle) : handle_(std::move(handle)) {}

  void Append(std::string_view bytes) override { WriteAll(handle_.Get(), bytes); }

  void ReadAt(uint64_t offset, char* buffer, size_t n) override {
    if (ReadUpTo(handle_.Get(), offset, buffer, n) != n) RaiseCode(kReadPastEnd, RaiseSite());
  }

 private:
  HandleGuard handle_;
};

}  // namespace

// Only anonymous files will do: a named one could be left behind by an interrupted run, with the
// page's text in it.
std::unique_ptr<SpillFile> OpenSpillIn(int folder) {
  int handle =
      folder < 0 ? -1 : openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kTemporaryMode);
  if (handle < 0) {
    const char* temporary = getenv("TMPDIR");
    if (temporary == nullptr || *temporary != '/') temporary = "/tmp";
    handle = open(temporary, O_TMPFILE | O_RDWR | O_CLOEXEC, kTemporaryMode);
  }
  if (handle < 0) return nullptr;
  return std::make_unique<PosixSpillFile>(HandleGuard(handle));
}

}  // namespace ostrabel::posix
