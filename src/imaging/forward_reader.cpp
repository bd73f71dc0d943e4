/*
 * Keeps one window of up to 4096 bytes, refilled only by Read and starting at the position it was
 * filled from. Skip and MoveTo only move the position, so a later read reuses the window if it
 * still covers that position.
 */
#include "imaging/forward_reader.h"

#include <cstring>

namespace ostrabel {

ForwardReader::ForwardReader(ByteSource& source)
    : source_(source), fileSize_(source.Size() < 0 ? 0 : source.Size()) {
  // Every limit check compares with end_, so the bound applies to all reads even when the file is
  // longer.
  end_ = fileSize_ < kPictureReadBound ? fileSize_ : kPictureReadBound;
}

bool ForwardReader::Read(void* out, size_t n) {
  // Checked before anything is copied, so a failing request leaves the position unchanged.
  if (static_cast<uint64_t>(Left()) < n) return false;
  auto* to = static_cast<unsigned char*>(out);
  int64_t at = position_;
  size_t done = 0;
  while (done < n) {
    // With the window at 4096 to 8191 and the position at 5000, copying starts 904 bytes into it.
    if (at >= windowStart_ && at < windowStart_ + static_cast<int64_t>(windowSize_)) {
      const size_t offset = static_cast<size_t>(at - windowStart_);
      size_t take = windowSize_ - offset;
      if (take > n - done) take = n - done;
      std::memcpy(to + done, window_ + offset, take);
      done += take;
      at += static_cast<int64_t>(take);
      continue;
    }
    // A large request bypasses the window; a small one fills it from here on.
    if (n - done >= kWindowBytes) {
      const size_t got = source_.ReadAt(at, to + done, n - done);
      if (got != n - done) return false;
      done = n;
      at += static_cast<int64_t>(got);
      break;
    }
    int64_t want = end_ - at;
    if (want > static_cast<int64_t>(kWindowBytes)) want = kWindowBytes;
    windowStart_ = at;
    // A short fill is kept; the loop then copies what it got and refills from the next offset.
    windowSize_ = source_.ReadAt(at, window_, static_cast<size_t>(want));
    if (windowSize_ == 0) return false;
  }
  // Only a fully served request moves the position.
  position_ = at;
  return true;
}

bool ForwardReader::Skip(uint64_t n) {
  if (static_cast<uint64_t>(Left()) < n) return false;
  position_ += static_cast<int64_t>(n);
  return true;
}

bool ForwardReader::MoveTo(int64_t offset) {
  if (offset < 0 || offset > end_) return false;
  position_ = offset;
  return true;
}

int ForwardReader::Next() {
  unsigned char byte;
  return Read(&byte, 1) ? byte : -1;
}

}  // namespace ostrabel
