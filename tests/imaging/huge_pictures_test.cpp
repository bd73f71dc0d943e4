// Huge pictures cost no more than small ones: the readers take their headers and stop, so a
// 200 MB JPEG and a 1 GB bitmap are measured from a few kilobytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/byte_source.h"
#include "imaging/bmp_reader.h"
#include "imaging/jpeg_reader.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

// A file of `size` bytes that begins with `head`; the rest is `filler`, produced on demand.
// Counts every byte handed out.
class HugeSource final : public ByteSource {
 public:
  HugeSource(std::string head, int64_t size, char filler)
      : head_(std::move(head)), size_(size), filler_(filler) {}
  int64_t Size() const override { return size_; }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    if (offset >= size_) return 0;
    if (static_cast<int64_t>(n) > size_ - offset) n = static_cast<size_t>(size_ - offset);
    auto* out = static_cast<char*>(buffer);
    for (size_t i = 0; i < n; ++i) {
      const int64_t at = offset + static_cast<int64_t>(i);
      out[i] = at < static_cast<int64_t>(head_.size()) ? head_[static_cast<size_t>(at)] : filler_;
    }
    bytesRead += static_cast<int64_t>(n);
    return n;
  }
  int64_t bytesRead = 0;

 private:
  std::string head_;
  int64_t size_;
  char filler_;
};

constexpr int64_t kLimit = 64 * 1024;

TEST(HugePictures, JpegOf200MbIsMeasuredFromItsHeader) {
  // A real JPEG up to its first start-of-scan, then 200 MB of scan bytes.
  const std::string jpeg = test::Fixture("jpeg/baseline_227x149.jpg");
  const size_t sos = jpeg.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  HugeSource source(jpeg.substr(0, sos + 2 + 12), 200LL << 20, '\x55');
  EXPECT_EQ(ReadJpegSize(source), (PictureSize{227, 149}));
  EXPECT_GT(source.bytesRead, 0);
  EXPECT_LE(source.bytesRead, kLimit);
}

TEST(HugePictures, BitmapOf1GbIsMeasuredFromItsHeaders) {
  // A 16384 x 16384 bitmap of 32 bits per pixel: 1 GiB of pixels after a 54-byte header.
  std::string bmp(54, '\0');
  auto put32 = [&bmp](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(54 + (1LL << 30)));
  put32(10, 54);
  put32(14, 40);
  put32(18, 16384);
  put32(22, 16384);
  bmp[26] = 1;
  bmp[28] = 32;
  HugeSource source(bmp, 54 + (1LL << 30), '\0');
  EXPECT_EQ(ReadBitmapSize(source), (PictureSize{16384, 16384}));
  EXPECT_GT(source.bytesRead, 0);
  EXPECT_LE(source.bytesRead, kLimit);
}

}  // namespace
}  // namespace ostrabel
