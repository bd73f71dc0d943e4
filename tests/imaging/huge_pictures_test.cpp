// Huge pictures cost no more than small ones: the readers take their headers and stop, so a
// 200 MB JPEG and a 1 GB bitmap are measured from a few kilobytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/byte_source.h"
#include "imaging/bmp_reader.h"
#include "imaging/jpeg_reader.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

using test::CountingSource;
using test::HeadThenZerosSource;
using test::LittleEndian32;

constexpr uint64_t kLimit = 64 * 1024;

TEST(HugePictures, JpegOf200MbIsMeasuredFromItsHeader) {
  // A real JPEG up to its first start-of-scan, then 200 MB of scan bytes.
  const std::string jpeg = test::Fixture("jpeg/baseline_227x149.jpg");
  const size_t sos = jpeg.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  HeadThenZerosSource file(jpeg.substr(0, sos + 2 + 12), 200LL << 20);
  CountingSource source(file);
  EXPECT_EQ(ReadJpegSize(source), (PictureSize{227, 149}));
  EXPECT_GT(source.bytesAsked, 0u);
  EXPECT_LE(source.bytesAsked, kLimit);
}

TEST(HugePictures, BitmapOf1GbIsMeasuredFromItsHeaders) {
  // A 16384 x 16384 bitmap of 32 bits per pixel: 1 GiB of pixels after a 54-byte header.
  std::string bmp(54, '\0');
  auto put32 = [&bmp](size_t at, uint32_t v) { bmp.replace(at, 4, LittleEndian32(v)); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(54 + (1LL << 30)));
  put32(10, 54);
  put32(14, 40);
  put32(18, 16384);
  put32(22, 16384);
  bmp[26] = 1;
  bmp[28] = 32;
  HeadThenZerosSource file(bmp, 54 + (1LL << 30));
  CountingSource source(file);
  EXPECT_EQ(ReadBitmapSize(source), (PictureSize{16384, 16384}));
  EXPECT_GT(source.bytesAsked, 0u);
  EXPECT_LE(source.bytesAsked, kLimit);
}

}  // namespace
}  // namespace ostrabel
