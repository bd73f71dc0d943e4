/*
 * Builds picture files byte by byte, and two byte sources, for tests. Gif, Png and Jpeg write each
 * format's header fields with the little- or big-endian helpers and pad or cut the result to a
 * requested length. Png frames each chunk through PngChunk, whose checksum comes from the local
 * Crc32. HeadThenZerosSource serves a long file from a short stored head, and CountingSource
 * records each read it passes on to another source.
 */
#include "support/picture_builders.h"

#include <algorithm>
#include <utility>

namespace ostrabel::test {

std::string LittleEndian16(uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// Low half first, so 0x12345678 becomes the bytes 78 56 34 12.
std::string LittleEndian32(uint32_t value) {
  return LittleEndian16(static_cast<uint16_t>(value & 0xFFFF)) +
         LittleEndian16(static_cast<uint16_t>(value >> 16));
}

std::string Gif(int width, int height, size_t bytes) {
  std::string gif = "GIF89a" + LittleEndian16(static_cast<uint16_t>(width)) +
                    LittleEndian16(static_cast<uint16_t>(height));
  // resize pads with zeros after the 10 header bytes; a `bytes` below 10 cuts the header itself
  // short, and sizes above 65535 wrap in the 16-bit casts.
  gif.resize(bytes, '\0');
  return gif;
}

namespace {

std::string BigEndian32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
          static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // Reflected CRC-32, the checksum PNG chunks carry, computed bit by bit without a lookup table.
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace

std::string PngChunk(const std::string& type, const std::string& data) {
  // The checksum covers type and data but not the length field.
  return BigEndian32(static_cast<uint32_t>(data.size())) + type + data +
         BigEndian32(Crc32(type + data));
}

std::string Png(uint32_t width, uint32_t height, const std::string& beforeImage) {
  const std::string ihdr =
      BigEndian32(width) + BigEndian32(height) + std::string("\x08\x02\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + beforeImage +
         PngChunk("IDAT", "") + PngChunk("IEND", "");
}

std::string Jpeg(int width, int height, size_t bytes) {
  // Frame header: length 17, 8-bit samples, height and width big-endian, three components.
  std::string jpeg = "\xFF\xD8\xFF\xC0";
  jpeg += std::string("\x00\x11\x08", 3);
  jpeg += static_cast<char>(height >> 8);
  jpeg += static_cast<char>(height & 0xFF);
  jpeg += static_cast<char>(width >> 8);
  jpeg += static_cast<char>(width & 0xFF);
  jpeg += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  jpeg += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
  jpeg.resize(bytes, '\0');
  return jpeg;
}

HeadThenZerosSource::HeadThenZerosSource(std::string head, int64_t size)
    : head_(std::move(head)), size_(size) {}

size_t HeadThenZerosSource::ReadAt(int64_t offset, void* buffer, size_t n) {
  if (offset < 0 || offset >= size_) return 0;
  const size_t count =
      static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - offset));
  auto* out = static_cast<char*>(buffer);
  std::fill(out, out + count, '\0');
  if (offset < static_cast<int64_t>(head_.size())) {
    // With a 10-byte head, size 100 and ReadAt(8, buf, 5), count is 5: bytes 8 and 9 come from the
    // head, and the other 3 stay zero.
    const size_t stored = std::min(count, head_.size() - static_cast<size_t>(offset));
    std::copy_n(head_.data() + offset, stored, out);
  }
  return count;
}

size_t CountingSource::ReadAt(int64_t offset, void* buffer, size_t n) {
  ++calls;
  bytesAsked += n;
  largestRequest = std::max(largestRequest, n);
  // Records the range asked for, not what the inner source returns, so furthestEnd can lie beyond
  // Size().
  furthestEnd = std::max(furthestEnd, offset + static_cast<int64_t>(n));
  return inner_.ReadAt(offset, buffer, n);
}

}  // namespace ostrabel::test
