// Picture bytes and byte sources built by hand for the unit and end-to-end tests, so readers and
// probes are checked against the formats' own layout. Free of any test framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/byte_source.h"

namespace ostrabel::test {

// A value as the 2 or 4 bytes of a little-endian field: `header += LittleEndian32(40);`.
std::string LittleEndian16(uint16_t value);
std::string LittleEndian32(uint32_t value);

// "GIF89a" and the logical screen's width and height, then zeros up to `bytes` bytes. From 14
// bytes on it is a GIF a browser shows at its screen's size (the zero after the 13-byte header
std::string Gif(int width, int height, size_t bytes = 14);

// A PNG chunk: length, type, data and checksum.
std::string PngChunk(const std::string& type, const std::string& data);

// A PNG of the given size as far as its headers go: IHDR (8-bit RGB), the chunks `beforeImage`,
// an empty IDAT and IEND. The pixels are not there; a browser shows its size all the same.
std::string Png(uint32_t width, uint32_t height, const std::string& beforeImage = "");

// A baseline JPEG up to its scan header: start of image, a three-component frame header of the
// given size, a scan header; then zeros up to `bytes` bytes. libjpeg stops reading at the scan.
std::string Jpeg(int width, int height, size_t bytes);

// A file of `size` bytes that stores only its first bytes, `head`; the rest reads as zeros. Hands
// a reader a picture of gigabytes without having one.
class HeadThenZerosSource final : public ByteSource {
 public:
  HeadThenZerosSource(std::string head, int64_t size);
  int64_t Size() const override { return size_; }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override;

 private:
  std::string head_;
  int64_t size_;
};

// Passes reads on to another source and keeps account of what the reader asked for.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(ByteSource& inner) : inner_(inner) {}
  int64_t Size() const override { return inner_.Size(); }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override;

  int calls = 0;
  uint64_t bytesAsked = 0;
  size_t largestRequest = 0;
  int64_t furthestEnd = 0;  // the end of the furthest range asked for

 private:
  ByteSource& inner_;
};

}  // namespace ostrabel::test
