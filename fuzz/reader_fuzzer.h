// Shared by the picture reader targets: one reader fed arbitrary bytes must measure them or
// refuse them with a failure of its own kinds; anything else (a crash, a sanitizer report, a
// foreign exception, a huge allocation) is a finding.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/byte_source.h"
#include "common/errors.h"

namespace ostrabel::fuzz {

// A file that claims to be longer than the bytes it gives, as a file shrinking while it is read
// or a sparse one would: the reader must not trust the length for what it allocates or reads.
class ShortByteSource final : public ByteSource {
 public:
  explicit ShortByteSource(std::string_view bytes) : memory_(bytes) {}
  int64_t Size() const override { return memory_.Size() + (int64_t{1} << 30); }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    return memory_.ReadAt(offset, buffer, n);
  }

 private:
  MemoryByteSource memory_;
};

template <typename Reader>
int FeedReader(const uint8_t* data, size_t size, Reader read) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    MemoryByteSource whole(bytes);
    read(whole);
  } catch (const Failure&) {
  }
  try {
    ShortByteSource shortened(bytes);
    read(shortened);
  } catch (const Failure&) {
  }
  return 0;
}

// For the readers that give a size or nothing and raise no failure of their own: any exception
// escapes and is a finding.
template <typename Reader>
int FeedQuietReader(const uint8_t* data, size_t size, Reader read) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  MemoryByteSource whole(bytes);
  read(whole);
  ShortByteSource shortened(bytes);
  read(shortened);
  return 0;
}

}  // namespace ostrabel::fuzz
