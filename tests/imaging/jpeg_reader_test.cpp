#include "imaging/jpeg_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "common/errors.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

using test::Fixture;

using test::CountingSource;

// A medium that fails on a given read, as a disk or network share might.
class FailingSource final : public ByteSource {
 public:
  FailingSource(ByteSource& inner, int failingCall) : inner_(inner), failingCall_(failingCall) {}
  int64_t Size() const override { return inner_.Size(); }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    if (++calls_ == failingCall_) throw EInOutError(23, RaiseSite());
    return inner_.ReadAt(offset, buffer, n);
  }

 private:
  ByteSource& inner_;
  int failingCall_;
  int calls_ = 0;
};

std::optional<PictureSize> Measure(const std::string& bytes) {
  MemoryByteSource source(bytes);
  return ReadJpegSize(source);
}

// An APPn segment of the largest size a marker length allows.
std::string LargestAppSegment() {
  return std::string("\xFF\xE1\xFF\xFF", 4) + std::string(0xFFFF - 2, 'x');
}

TEST(ReadJpegSize, MeasuresTheFrameHeader) {
  struct Case {
    const char* file;
    PictureSize size;
  } cases[] = {
      {"baseline_227x149.jpg", {227, 149}},
      {"baseline_420_17x9.jpg", {17, 9}},
      {"extended_1x1.jpg", {1, 1}},
      {"progressive_40x20.jpg", {40, 20}},
      {"arithmetic_16x16.jpg", {16, 16}},
      {"arithmetic_progressive_32x32.jpg", {32, 32}},
      {"width65500.jpg", {65500, 149}},
      // Cut off inside the compressed data: the header is complete, so it measures.
      {"cut_in_scan.jpg", {227, 149}},
      {"progressive_cut_after_first_scan_header.jpg", {227, 149}},
      // Stray bytes before a marker draw a library warning, which must not fail the load.
      {"extraneous_bytes_200x200.jpg", {200, 200}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Measure(Fixture(std::string("jpeg/") + c.file)), c.size) << c.file;
  }
}

TEST(ReadJpegSize, RefusalsCarryTheLibraryCode) {
  struct Case {
    const char* file;
    int code;
  } cases[] = {
      {"gif_named.jpg", JERR_NO_SOI},
      {"one_byte.jpg", JERR_NO_SOI},
      {"tables_only.jpg", JERR_NO_IMAGE},
      {"cut_in_dqt.jpg", JERR_NO_IMAGE},    // ends before any frame header
      {"app_past_end.jpg", JERR_NO_IMAGE},  // a segment claims more bytes than the file has
      {"cut_in_sof.jpg", JERR_BAD_LENGTH},  // the end-of-image bytes fill the frame header
      {"sof_then_eoi.jpg", JERR_SOF_NO_SOS},
      {"sof_then_end.jpg", JERR_SOF_NO_SOS},
      {"cut_in_sos_header.jpg", JERR_BAD_COMPONENT_ID},
      {"lossless_huffman.jpg", JERR_SOF_UNSUPPORTED},
      {"lossless_arithmetic.jpg", JERR_SOF_UNSUPPORTED},
      {"hierarchical.jpg", JERR_SOF_UNSUPPORTED},
      {"jpeg_ls.jpg", JERR_UNKNOWN_MARKER},
      {"width0.jpg", JERR_EMPTY_IMAGE},
      {"height0_dnl.jpg", JERR_EMPTY_IMAGE},  // height left to a DNL marker
      {"precision12.jpg", JERR_BAD_PRECISION},
      {"width65501.jpg", JERR_IMAGE_TOO_BIG},
  };
  for (const auto& c : cases) {
    try {
      Measure(Fixture(std::string("jpeg/") + c.file));
      ADD_FAILURE() << c.file << " measured";
    } catch (const EJPEG& e) {
      EXPECT_EQ(e.MessageCode(), c.code) << c.file;
      EXPECT_EQ(e.Kind(), "EJPEG") << c.file;
      EXPECT_EQ(e.Message(), "JPEG-Fehler #" + std::to_string(c.code)) << c.file;
    }
  }
}

// The loader took an empty file for a picture of 0 x 0; a browser shows none.
TEST(ReadJpegSize, EmptySourceIsNoPictureAndIsNotRead) {
  MemoryByteSource empty("");
  CountingSource counted(empty);
  EXPECT_EQ(ReadJpegSize(counted), std::nullopt);
  EXPECT_EQ(counted.calls, 0);
}

TEST(ReadJpegSize, ReadsOnlyTheHeaderInSmallPieces) {
  const std::string small = Fixture("jpeg/baseline_420_17x9.jpg");
  const std::string withoutSoiAndEoi = small.substr(2, small.size() - 4);
  struct Case {
    const char* what;
    std::string stream;
  } cases[] = {
      {"8 MB of scan data",
       small.substr(0, small.size() - 2) + std::string(8 << 20, '\x55') + "\xFF\xD9"},
      {"three maximal APP segments before the frame",
       "\xFF\xD8" + LargestAppSegment() + LargestAppSegment() + LargestAppSegment() +
           withoutSoiAndEoi + "\xFF\xD9"},
  };
  for (const auto& c : cases) {
    MemoryByteSource memory(c.stream);
    CountingSource counted(memory);
    EXPECT_EQ(ReadJpegSize(counted), (PictureSize{17, 9})) << c.what;
    EXPECT_LT(counted.bytesAsked, 64u * 1024) << c.what;
    EXPECT_LE(counted.largestRequest, 4096u) << c.what;
  }
}

TEST(ReadJpegSize, HeaderStraddlingPieceBoundariesReadsTheSame) {
  // An APP segment of varying length slides every header byte of the small picture across the
  // first piece boundary.
  const std::string small = Fixture("jpeg/baseline_420_17x9.jpg");
  for (size_t fill = 3400; fill <= 4100; ++fill) {
    std::string app = "\xFF\xE2";
    app += static_cast<char>((fill + 2) >> 8);
    app += static_cast<char>((fill + 2) & 0xFF);
    app += std::string(fill, '\xFF');
    const std::string stream = "\xFF\xD8" + app + small.substr(2);
    ASSERT_EQ(Measure(stream), (PictureSize{17, 9})) << "fill " << fill;
  }
}

TEST(ReadJpegSize, MediumFailurePassesThroughUnchanged) {
  // The second read lies beyond the first piece, after the library has set itself up.
  const std::string stream =
      "\xFF\xD8" + LargestAppSegment() + Fixture("jpeg/baseline_227x149.jpg").substr(2);
  for (int failingCall : {1, 2}) {
    MemoryByteSource memory(stream);
    FailingSource failing(memory, failingCall);
    try {
      ReadJpegSize(failing);
      ADD_FAILURE() << "measured despite failing read " << failingCall;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Code(), 23) << failingCall;
    }
  }
}

}  // namespace
}  // namespace ostrabel
