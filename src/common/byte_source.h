// The bytes of a picture, read where a reader needs them. Readers take a ByteSource so they never
// do I/O of their own: the platform serves a file, tests serve memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ostrabel {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Length of the whole picture file in bytes.
  virtual int64_t Size() const = 0;
  // Copies up to n bytes starting at offset into buffer; returns the count copied, which is less
  // than n only where the data ends. Failures of the medium are raised as exceptions.
  virtual size_t ReadAt(int64_t offset, void* buffer, size_t n) = 0;
};

class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    if (offset < 0 || static_cast<uint64_t>(offset) >= bytes_.size()) return 0;
    size_t count = bytes_.size() - static_cast<size_t>(offset);
    if (count > n) count = n;
    std::memcpy(buffer, bytes_.data() + offset, count);
    return count;
  }

 private:
  std::string_view bytes_;
};

}  // namespace ostrabel
