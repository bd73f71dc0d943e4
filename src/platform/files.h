// Files as the tool needs them. Every failure is raised at once as a failure kind with the
// platform's error code (see error_codes.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/byte_source.h"

namespace ostrabel {

// The existence test: an entry of that name exists and is not a folder. Names are used unchanged,
// relative to the current folder; a name holding a NUL byte names nothing.
bool FileExists(const std::string& name);

// A picture file opened read-only, as plain bytes.
class PictureFile final : public ByteSource {
 public:
  // Other processes may go on reading and writing it. Fails with EInOutError.
  static PictureFile OpenShared(const std::string& name);
  // Other processes may read it, but not hold it for writing. Fails with EFOpenError.
  static PictureFile OpenForLoad(const std::string& name);

  PictureFile(PictureFile&& other) noexcept;
  PictureFile& operator=(PictureFile&&) = delete;
  ~PictureFile() override;

  int64_t Size() const override { return size_; }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override;
  // Reads exactly n bytes at offset; fewer fail with code 100.
  void ReadExact(int64_t offset, void* buffer, size_t n);
  // Closes now, raising a failure to close; the destructor closes quietly.
  void Close();

 private:
  // The system's handle, wide enough for a POSIX descriptor or a Windows HANDLE; -1 when closed.
  PictureFile(intptr_t handle, int64_t size) : handle_(handle), size_(size) {}
  intptr_t handle_;
  int64_t size_;
};

// A document's whole content, read in one piece while other processes may read but not write it.
std::string ReadDocumentFile(const std::string& name);

// Replaces a document's content safely: the new bytes go to a temporary file beside it, which
// takes the document's place only once complete. On any failure the document keeps its old
// content and no temporary file is left. Permissions, owner and a symbolic link are kept.
void ReplaceDocumentFile(const std::string& name, std::string_view content);

}  // namespace ostrabel
