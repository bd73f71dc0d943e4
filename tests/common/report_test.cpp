// The lines a run prints about a document and its pictures, and the kB figure.
#include "common/report.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ostrabel {
namespace {

TEST(Report, LinesOfOneDocument) {
  StringOutput console;
  Report report(console);
  report.DocumentName("sub/index.html");
  report.PictureMeasured("a.gif", PictureSize{32, -16});
  report.PictureNotFound("gone.gif");
  report.PictureNotSupported("x.tif");
  report.TagChange("img src=a.gif", "IMG src=\"a.gif\"");
  report.DocumentTotal(1234);
  EXPECT_EQ(console.Text(),
            " sub/index.html\r\n"
            "  a.gif (32 x -16)\r\n"
            "  gone.gif not found\r\n"
            "  x.tif not supported file type\r\n"
            "  - <img src=a.gif>\r\n"
            "  + <IMG src=\"a.gif\">\r\n"
            "  ===================\r\n"
            "  1.21 kB\r\n"
            "\r\n");
}

TEST(KbFigure, RoundsTheThirdDecimalHalfUp) {
  struct Case {
    int64_t bytes;
    const char* figure;
  } cases[] = {
      {0, "0.00"},
      {10, "0.01"},
      {127, "0.12"},
      {128, "0.13"},
      {640, "0.63"},
      {1023, "1.00"},
      {1234, "1.21"},
      {1536, "1.50"},
      {12416, "12.13"},
      {1048576, "1024.00"},
      {2147483647, "2097152.00"},
      // Totals past the 32-bit range keep counting.
      {2147483648LL, "2097152.00"},
      {5LL << 40, "5368709120.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(KbFigure(c.bytes), c.figure) << c.bytes;
}

TEST(KbFigure, AnyTotalOfSixtyFourBitSizesIsExactAndNegativesReadRight) {
  const ByteTotal kLargestFile = INT64_MAX;
  struct Case {
    ByteTotal bytes;
    const char* figure;
  } cases[] = {
      // Two tags naming a sparse file of 2^62 bytes, and many naming the largest file there is.
      {ByteTotal{2} << 62, "9007199254740992.00"},
      {kLargestFile * 2, "18014398509481984.00"},
      {kLargestFile * 1000000, "9007199254740991999023.44"},
      {(ByteTotal{1} << 126), "83076749736557242056487941267521536.00"},
      // Rounded half up, towards plus infinity, on either side of zero.
      {-1, "0.00"},
      {-5, "0.00"},
      {-6, "-0.01"},
      {-512, "-0.50"},
      {-1000, "-0.98"},
      {-1024, "-1.00"},
      {ByteTotal{INT64_MIN}, "-9007199254740992.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KbFigure(c.bytes), c.figure) << static_cast<double>(c.bytes);
  }
}

}  // namespace
}  // namespace ostrabel
