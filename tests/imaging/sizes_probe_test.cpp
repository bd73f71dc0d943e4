// What the probe measures is what a browser shows: pictures are read by their content, rotated
// photos are measured turned, names are found as a browser finds them, huge files are settled
// from a bounded start, and a picture is opened once for measuring and tallying together.
#include <gtest/gtest.h>
#include <jerror.h>

#include <algorithm>
#include <optional>

#include "common/errors.h"
#include "common/pixels_per_inch.h"
#include "common/report.h"
#include "imaging/jpeg_reader.h"
#include "imaging/loader.h"
#include "imaging/picture_kind.h"
#include "imaging/probe.h"
#include "support/memory_file_system.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

using test::Fixture;
using test::Gif;
using test::MemoryFileSystem;
using test::Png;
using namespace std::string_literals;

// A TIFF structure (Exif's layout) whose first IFD holds one entry of the given tag, type and
// value, in little- or big-endian order.
std::string Tiff(bool little, uint16_t tag, uint16_t type, uint16_t value) {
  auto put16 = [&](std::string& s, uint16_t v) {
    s += static_cast<char>(little ? v & 255 : v >> 8);
    s += static_cast<char>(little ? v >> 8 : v & 255);
  };
  auto put32 = [&](std::string& s, uint32_t v) {
    put16(s, static_cast<uint16_t>(little ? v & 0xFFFF : v >> 16));
    put16(s, static_cast<uint16_t>(little ? v >> 16 : v & 0xFFFF));
  };
  std::string tiff = little ? "II" : "MM";
  put16(tiff, 42);
  put32(tiff, 8);
  put16(tiff, 2);       // two entries, the asked one second
  put16(tiff, 0x010F);  // Make, ASCII, 4 bytes inline
  put16(tiff, 2);
  put32(tiff, 4);
  tiff += std::string("Cam\0", 4);
  put16(tiff, tag);
  put16(tiff, type);
  put32(tiff, 1);
  put16(tiff, value);
  put16(tiff, 0);
  put32(tiff, 0);  // no next IFD
  return tiff;
}

// The 17 x 9 JPEG with an APP1 segment of `payload` right after its start-of-image marker.
std::string JpegWithApp1(const std::string& payload) {
  const std::string jpeg = Fixture("jpeg/baseline_420_17x9.jpg");
  const size_t length = payload.size() + 2;
  std::string app1 = "\xFF\xE1";
  app1 += static_cast<char>(length >> 8);
  app1 += static_cast<char>(length & 255);
  return jpeg.substr(0, 2) + app1 + payload + jpeg.substr(2);
}

std::string Exif(bool little, uint16_t orientation) {
  return std::string("Exif\0\0", 6) + Tiff(little, 0x0112, 3, orientation);
}

// The probe's console line and what it hands back, "[w|h]" or "[-]" when not measurable.
std::string Probe(MemoryFileSystem& files, const std::string& name) {
  StringOutput console;
  Report report(console);
  ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
  const std::optional<PictureSize> size = measure.ProbeImageSize({name, name});
  std::string text = console.Text();
  if (!size) return text + "[-]";
  text += '[';
  text += std::to_string(size->Width);
  text += '|';
  text += std::to_string(size->Height);
  return text + "]";
}

TEST(SizesProbe, SupportedNamesAreMeasuredByWhatTheyHold) {
  const std::string png = Fixture("probe/basn2c16.png");  // 32 x 32
  const struct {
    const char* name;
    std::string bytes;
    const char* result;
  } cases[] = {
      // Another format under a supported extension is measured as what it is.
      {"photo.png", Fixture("jpeg/baseline_227x149.jpg"), "  photo.png (227 x 149)\r\n[227|149]"},
      {"photo.gif", Fixture("jpeg/baseline_227x149.jpg"), "  photo.gif (227 x 149)\r\n[227|149]"},
      {"b.gif", png, "  b.gif (32 x 32)\r\n[32|32]"},
      {"g.jpg", Gif(300, 200, 40), "  g.jpg (300 x 200)\r\n[300|200]"},
      {"g.PNG", Gif(7, 5, 14), "  g.PNG (7 x 5)\r\n[7|5]"},
      {"p.bmp", png, "  p.bmp (32 x 32)\r\n[32|32]"},
      {"bitmap.gif", Fixture("bmp/core8_full.bmp"), "  bitmap.gif (16 x 16)\r\n[16|16]"},
      {"placeable.png", Fixture("wmf/box1440x720_upi1440.wmf"),
       "  placeable.png (96 x 48)\r\n[96|48]"},
      {"enhanced.gif", Fixture("wmf/emf_81x41.wmf"), "  enhanced.gif (81 x 41)\r\n[81|41]"},
      {"enhanced.jpeg", Fixture("wmf/emf_81x41.wmf"), "  enhanced.jpeg (81 x 41)\r\n[81|41]"},
      // A GIF or PNG name whose content shows no picture, or too little of one, is not
      // measurable; so is a PNG size with its top bit set.
      {"cut.gif", Gif(300, 200, 9), "  cut.gif not supported file type\r\n[-]"},
      {"empty.gif", "", "  empty.gif not supported file type\r\n[-]"},
      {"text.gif", "no picture at all, just some words",
       "  text.gif not supported file type\r\n[-]"},
      {"cut.png", png.substr(0, 23), "  cut.png not supported file type\r\n[-]"},
      {"top.png", Png(0x80000000u, 5), "  top.png not supported file type\r\n[-]"},
      {"tall.png", Png(5, 0xFFFFFFFFu), "  tall.png not supported file type\r\n[-]"},
      // The decoder takes no side over 1 000 000.
      {"big.png", Png(0x7FFFFFFF, 1), "  big.png not supported file type\r\n[-]"},
      {"wide.png", Png(1000000, 1), "  wide.png (1000000 x 1)\r\n[1000000|1]"},
      {"wider.png", Png(1000001, 1), "  wider.png not supported file type\r\n[-]"},
      {"cutgif.jpg", Gif(1, 1, 8), "  cutgif.jpg not supported file type\r\n[-]"},
      // Any name is measured by what it holds, as a browser shows a picture whatever its name;
      // a TIFF is no picture a browser shows.
      {"pic.tif", Gif(3, 3), "  pic.tif (3 x 3)\r\n[3|3]"},
      {"pic.jpe", Fixture("jpeg/baseline_227x149.jpg"), "  pic.jpe (227 x 149)\r\n[227|149]"},
      {"real.tif", "II*\0\x08\0\0\0", "  real.tif not supported file type\r\n[-]"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.AddFile(c.name, c.bytes);
    EXPECT_EQ(Probe(files, c.name), c.result) << c.name;
  }
}

TEST(SizesProbe, NoPictureUnderAReaderNameStillFailsAsItsReaderSays) {
  const std::string text = "no picture at all, just some words";
  MemoryFileSystem files;
  files.AddFile("t.jpg", text);
  files.AddFile("t.bmp", text);
  files.AddFile("t.wmf", text);
  files.AddFile("cut.gif", Fixture("jpeg/cut_in_sof.jpg"));
  StringOutput console;
  Report report(console);
  ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
  try {
    measure.ProbeImageSize({"t.jpg", "t.jpg"});
    ADD_FAILURE() << "t.jpg measured";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.MessageCode(), JERR_NO_SOI);
  }
  EXPECT_THROW(measure.ProbeImageSize({"t.bmp", "t.bmp"}), EInvalidGraphic);
  EXPECT_THROW(measure.ProbeImageSize({"t.wmf", "t.wmf"}), EInvalidGraphic);
  // A broken JPEG is a broken JPEG under any supported name.
  EXPECT_THROW(measure.ProbeImageSize({"cut.gif", "cut.gif"}), EJPEG);
  EXPECT_EQ(console.Text(), "");
}

TEST(SizesProbe, ExifOrientationTurnsThePicture) {
  const struct {
    const char* what;
    std::string bytes;
    const char* result;
  } cases[] = {
      {"no Exif", Fixture("jpeg/baseline_420_17x9.jpg"), "[17|9]"},
      {"orientation 1", JpegWithApp1(Exif(true, 1)), "[17|9]"},
      {"orientation 3 (upside down)", JpegWithApp1(Exif(true, 3)), "[17|9]"},
      {"orientation 4", JpegWithApp1(Exif(false, 4)), "[17|9]"},
      {"orientation 5", JpegWithApp1(Exif(false, 5)), "[9|17]"},
      {"orientation 6, little-endian", JpegWithApp1(Exif(true, 6)), "[9|17]"},
      {"orientation 6, big-endian", JpegWithApp1(Exif(false, 6)), "[9|17]"},
      {"orientation 7", JpegWithApp1(Exif(true, 7)), "[9|17]"},
      {"orientation 8", JpegWithApp1(Exif(true, 8)), "[9|17]"},
      {"orientation 9 (none such)", JpegWithApp1(Exif(true, 9)), "[17|9]"},
      {"orientation as a LONG", JpegWithApp1("Exif\0\0"s + Tiff(true, 0x0112, 4, 6)), "[17|9]"},
      {"another tag", JpegWithApp1("Exif\0\0"s + Tiff(true, 0x0113, 3, 6)), "[17|9]"},
      {"APP1 that is no Exif",
       JpegWithApp1("http://ns.adobe.com/xap/1.0/\0"s + Tiff(true, 0x0112, 3, 6)), "[17|9]"},
      {"IFD past the segment", JpegWithApp1("Exif\0\0II\x2a\0\xff\xff\0\0"s), "[17|9]"},
      {"cut in the entry", JpegWithApp1(Exif(true, 6).substr(0, 30)), "[17|9]"},
      // A real photo (Pillow's test set): 2 x 1 stored, turned a quarter by orientation 8.
      {"orientation8_2x1.jpg", Fixture("jpeg/orientation8_2x1.jpg"), "[1|2]"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.AddFile("photo.jpg", c.bytes);
    std::string line = Probe(files, "photo.jpg");
    EXPECT_EQ(line.substr(line.find('[')), c.result) << c.what;
  }
}

TEST(SizesProbe, NamesAreFoundAsABrowserFindsThem) {
  MemoryFileSystem files;
  files.AddFolder("img");
  files.AddFile("logo.png", Png(500, 73));
  files.AddFile("my photo.jpg", Fixture("jpeg/baseline_227x149.jpg"));
  files.AddFile("img/red.png", Png(4, 2));
  files.AddFile("100%.gif", Gif(1, 2));
  files.AddFile("what?.gif", Gif(3, 4));
  const struct {
    const char* name;
    const char* result;
  } cases[] = {
      {"logo.png?v=2", "  logo.png?v=2 (500 x 73)\r\n[500|73]"},
      {"logo.png#top", "  logo.png#top (500 x 73)\r\n[500|73]"},
      {"logo.png?a#b", "  logo.png?a#b (500 x 73)\r\n[500|73]"},
      {"my%20photo.jpg", "  my%20photo.jpg (227 x 149)\r\n[227|149]"},
      {"my%20photo.jpg?x=%41", "  my%20photo.jpg?x=%41 (227 x 149)\r\n[227|149]"},
      {"%6c%6F%67%6f.png", "  %6c%6F%67%6f.png (500 x 73)\r\n[500|73]"},
      {"img\\red.png", "  img\\red.png (4 x 2)\r\n[4|2]"},
      {"img%5Cred.png", "  img%5Cred.png not found\r\n[-]"},  // an encoded backslash stays one
      {"100%.gif", "  100%.gif (1 x 2)\r\n[1|2]"},            // found as written first
      {"100%25.gif", "  100%25.gif (1 x 2)\r\n[1|2]"},
      {"what%3F.gif", "  what%3F.gif (3 x 4)\r\n[3|4]"},  // %3F is part of the name
      {"missing.png?v=2", "  missing.png?v=2 not found\r\n[-]"},
      {"logo.png%", "  logo.png% not found\r\n[-]"},
      {"?v=2", "  ?v=2 not found\r\n[-]"},
      {"logo.png%00", "  logo.png%00 not found\r\n[-]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Probe(files, c.name), c.result) << c.name;
}

TEST(SizesProbe, APictureIsOpenedOnceAndTalliedUnderItsUrlName) {
  MemoryFileSystem files;
  files.AddFile("logo.png", Png(500, 73) + std::string(1000, 'x'));
  files.AddFile("given.gif", Gif(1, 1, 300));
  files.AddFile("pic.tif", std::string(70, 't'));
  StringOutput console;
  Report report(console);
  ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
  ASSERT_TRUE(measure.ProbeImageSize({"logo.png?v=2", "logo.png?v=2"}));
  EXPECT_EQ(measure.PictureFileBytes("logo.png?v=2"), 1057);
  EXPECT_EQ(files.pictureOpens, 1);
  // Not measured (both sizes given): sized without an opening. A name of no picture kind is
  // opened once, for what it holds, and tallied from that look.
  EXPECT_EQ(measure.PictureFileBytes("given.gif?x"), 300);
  EXPECT_EQ(files.pictureOpens, 1);
  EXPECT_FALSE(measure.ProbeImageSize({"pic.tif", "pic.tif"}));
  EXPECT_EQ(measure.PictureFileBytes("pic.tif"), 70);
  EXPECT_EQ(measure.PictureFileBytes("gone.gif"), 0);
  EXPECT_EQ(files.pictureOpens, 2);
}

// A file of any claimed length that holds `start` and then `filler` forever, counting what a
// reader asks for.
class EndlessSource final : public ByteSource {
 public:
  EndlessSource(int64_t size, std::string start, std::string filler)
      : size_(size), start_(std::move(start)), filler_(std::move(filler)) {}
  int64_t Size() const override { return size_; }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    if (offset >= size_) return 0;
    n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - offset));
    auto* out = static_cast<char*>(buffer);
    for (size_t i = 0; i < n; ++i) {
      const uint64_t at = static_cast<uint64_t>(offset) + i;
      out[i] = at < start_.size() ? start_[at] : filler_[(at - start_.size()) % filler_.size()];
    }
    bytesRead += n;
    furthest = std::max(furthest, offset + static_cast<int64_t>(n));
    return n;
  }
  int64_t bytesRead = 0;
  int64_t furthest = 0;

 private:
  int64_t size_;
  std::string start_;
  std::string filler_;
};

TEST(SizesProbe, HugeJpegsAreSettledFromTheirFirst16MiB) {
  constexpr int64_t kTenGiB = int64_t{10} << 30;
  constexpr int64_t kEightEiB = INT64_MAX;  // 8 EiB less one byte, as truncate makes it
  constexpr int64_t kBound = int64_t{16} << 20;
  // An APP2 segment of the largest length, which libjpeg skips rather than reads.
  const std::string app2 = "\xFF\xE2\xFF\xFF" + std::string(0xFFFF - 2, 'a');
  const struct {
    const char* what;
    int64_t size;
    std::string start, filler;
    int code;
  } cases[] = {
      {"10 GiB of zeros", kTenGiB, "\xFF\xD8", std::string(1, '\0'), JERR_NO_IMAGE},
      {"8 EiB of zeros", kEightEiB, "\xFF\xD8", std::string(1, '\0'), JERR_NO_IMAGE},
      {"8 EiB of fill bytes", kEightEiB, "\xFF\xD8", "\xFF", JERR_NO_IMAGE},
      {"8 EiB of skipped segments", kEightEiB, "\xFF\xD8", app2, JERR_NO_IMAGE},
  };
  for (const auto& c : cases) {
    for (bool throughLoader : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (throughLoader ? " through the loader" : ""));
      EndlessSource source(c.size, c.start, c.filler);
      try {
        if (throughLoader) {
          MeasurePicture(source, PictureKind::kJpeg, kDefaultPixelsPerInch);
        } else {
          ReadJpegSize(source);
        }
        ADD_FAILURE() << "measured";
      } catch (const EJPEG& e) {
        EXPECT_EQ(e.MessageCode(), c.code);
      }
      EXPECT_LE(source.furthest, kBound);
      EXPECT_LE(source.bytesRead, kBound);
    }
  }
  // A picture whose frame header lies within the bound is measured as before.
  const std::string small = Fixture("jpeg/baseline_420_17x9.jpg");
  EndlessSource picture(kEightEiB, small, std::string(1, '\0'));
  EXPECT_EQ(ReadJpegSize(picture), (PictureSize{17, 9}));
  EXPECT_LE(picture.furthest, 64 * 1024);
}

TEST(SizesProbe, EveryReaderStopsAtTheBound) {
  // Bitmap and metafile readers read headers only; the loader serves them nothing past the bound
  // however long the file claims to be.
  const struct {
    PictureKind kind;
    std::string start;
  } cases[] = {
      {PictureKind::kBitmap, Fixture("bmp/core8_full.bmp")},
      {PictureKind::kMetafile, Fixture("wmf/box1440x720_upi1440.wmf")},
  };
  for (const auto& c : cases) {
    EndlessSource source(INT64_MAX, c.start, std::string(1, '\0'));
    try {
      MeasurePicture(source, c.kind, kDefaultPixelsPerInch);
    } catch (const Failure&) {
      // Refusing the endless file is as good as measuring it: only the bytes read matter here.
    }
    EXPECT_LE(source.furthest, int64_t{16} << 20);
  }
}

}  // namespace
}  // namespace ostrabel
