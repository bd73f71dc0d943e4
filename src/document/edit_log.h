// The changes a rewrite makes to a document, in the order of the bytes they replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/file_system.h"

namespace ostrabel {

// One change: the read bytes from Start on, OldLength of them, give way to Text.
struct Edit {
  uint64_t Start = 0;
  uint64_t OldLength = 0;
  std::string_view Text;
};

// The edits of one document. They are held in memory up to a bound and beyond it moved to a
// spill file, so a page whose every tag grows needs no more memory than its own bytes and the
// bound, however much it grows.
class EditLog {
 public:
  using SpillOpener = std::function<std::unique_ptr<SpillFile>()>;

  // The bytes of edits held in memory while a spill file can be had.
  static constexpr size_t kMemoryBytes = 4 << 20;

  // Forgets every edit. `opener` gives the spill file once more than `memoryBytes` are held;
  // without one (or when it gives nothing) every edit stays in memory.
  void Clear(SpillOpener opener = nullptr, size_t memoryBytes = kMemoryBytes);
  // Adds an edit after all the others.
  void Add(uint64_t start, uint64_t oldLength, std::string_view text);
  bool Empty() const { return count_ == 0; }
  uint64_t Count() const { return count_; }

  // The edits from the first on. The log must stay unchanged while it is read.
  class Reader {
   public:
    explicit Reader(const EditLog& log) : log_(log) {}
    // The next edit, its text valid until the next call; false after the last.
    bool Next(Edit& edit);

   private:
    // `n` bytes at `offset` of the log, from memory or through a window onto the spill.
    std::string_view Bytes(uint64_t offset, size_t n);
    const EditLog& log_;
    uint64_t offset_ = 0;
    std::string window_;
    uint64_t windowStart_ = 0;
    std::string large_;
  };

 private:
  void Spill();
  SpillOpener opener_;
  size_t memoryBytes_ = kMemoryBytes;
  std::unique_ptr<SpillFile> spill_;
  uint64_t spilled_ = 0;  // the log's first bytes, in the spill file
  std::string memory_;    // the bytes after them
  uint64_t count_ = 0;
};

}  // namespace ostrabel
