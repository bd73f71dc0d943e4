// A picture read from the front in windows: the readers that walk boxes, chunks or text ask for a
// few bytes at a time, and one window read serves many of them. Nothing past the end of the
// file or kPictureReadBound is ever read; a request that would need it fails instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_source.h"
#include "common/picture_size.h"
#include "imaging/bounded_source.h"

namespace ostrabel {

class ForwardReader {
 public:
  static constexpr size_t kWindowBytes = 4096;

  explicit ForwardReader(ByteSource& source);

  // The length the reader may use: the file's, but never past kPictureReadBound.
  int64_t End() const { return end_; }
  // Whether the file goes on past what may be read.
  bool Cut() const { return fileSize_ > end_; }
  int64_t FileSize() const { return fileSize_; }
  int64_t Position() const { return position_; }
  int64_t Left() const { return end_ - position_; }

  // Copies the next n bytes and moves past them; false (and nowhere moved) when fewer are left.
  bool Read(void* out, size_t n);
  // Moves forward by n bytes; false when that passes the end.
  bool Skip(uint64_t n);
  // Moves to an offset; false when it lies past the end.
  bool MoveTo(int64_t offset);
  // The next byte, or -1 at the end.
  int Next();

 private:
  ByteSource& source_;
  int64_t fileSize_;
  int64_t end_;
  int64_t position_ = 0;
  int64_t windowStart_ = 0;
  size_t windowSize_ = 0;
  unsigned char window_[kWindowBytes];
};

}  // namespace ostrabel
