// How far any picture is read: a crafted or endless file is settled as quickly as a small one.
#pragma once

#include <cstdint>

#include "common/byte_source.h"

namespace ostrabel {

// No reader looks past this many bytes from the start of a file: past it a file reads as ended.
// A real picture's headers lie far inside it.
inline constexpr int64_t kPictureReadBound = int64_t{16} << 20;

// The file as its readers see it: its true length, but nothing past the bound to read.
class BoundedSource final : public ByteSource {
 public:
  explicit BoundedSource(ByteSource& source) : source_(source) {}
  int64_t Size() const override { return source_.Size(); }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    if (offset < 0 || offset >= kPictureReadBound) return 0;
    const int64_t left = kPictureReadBound - offset;
    if (static_cast<int64_t>(n) > left) n = static_cast<size_t>(left);
    return source_.ReadAt(offset, buffer, n);
  }

 private:
  ByteSource& source_;
};

}  // namespace ostrabel
