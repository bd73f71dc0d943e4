// The sizes a run writes keep the page as a browser showed it: given sizes stay, one size given
// is completed in proportion, pictures are read by what they hold and as a browser turns them,
// names are found as a browser finds them; only regular files are ever opened, and a huge file is
// settled from its first 16 MiB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

// Pictures of the table: a logo (iojs_logo.png from probe-image-size's test set, MIT), a JPEG
// under a PNG name, a photo turned by its Exif orientation (Pillow's orientation_rectangle.jpg),
// names a browser reads as URLs.
class Sizes : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "img");
    WriteFileBytes(dir_ / "logo.png", Fixture("probe/iojs_logo_367x187.png"));  // 8477 bytes
    WriteFileBytes(dir_ / "photo.png", Fixture("jpeg/baseline_227x149.jpg"));   // 5770 bytes
    WriteFileBytes(dir_ / "turned.jpg", Fixture("jpeg/orientation8_2x1.jpg"));  // 669 bytes
    WriteFileBytes(dir_ / "my photo.jpg", Fixture("jpeg/baseline_227x149.jpg"));
    WriteFileBytes(dir_ / "img/red.png", Fixture("probe/basn2c16.png"));  // 32 x 32, 302 bytes
    WriteFileBytes(dir_ / "cut.gif", Gif(300, 200, 9));
  }
  TempDir dir_;
};

TEST_F(Sizes, EachTagShowsItsPictureAsBefore) {
  const struct {
    std::vector<std::string> flags;
    const char* before;
    const char* after;
    const char* line;  // the probe line, "" when nothing is measured
  } cases[] = {
      {{},
       R"(<img src="logo.png" width="200">)",
       R"(<IMG src="logo.png" width="200" height="102" alt="" border="0">)",
       "  logo.png (367 x 187)\r\n"},
      {{},
       R"(<img src="logo.png" height="50%">)",
       R"(<IMG src="logo.png" width="" height="50%" alt="" border="0">)",
       "  logo.png (367 x 187)\r\n"},
      {{},
       R"(<img src="gone.gif" width="100">)",
       R"(<IMG src="gone.gif" width="100" height="" alt="" border="0">)",
       "  gone.gif not found\r\n"},
      {{"/r"},
       R"(<img src="gone.gif" width="100" height="50">)",
       R"(<IMG src="gone.gif" width="100" height="50" alt="" border="0">)",
       "  gone.gif not found\r\n"},
      {{"/r"},
       R"(<img src="cut.gif" width="100" height="50">)",
       R"(<IMG src="cut.gif" width="100" height="50" alt="" border="0">)",
       "  cut.gif not supported file type\r\n"},
      {{"/r"},
       R"(<img src="logo.png" width="200">)",
       R"(<IMG src="logo.png" width="367" height="187" alt="" border="0">)",
       "  logo.png (367 x 187)\r\n"},
      {{},
       R"(<img src="photo.png">)",
       R"(<IMG src="photo.png" width="227" height="149" alt="" border="0">)",
       "  photo.png (227 x 149)\r\n"},
      {{},
       R"(<img src="turned.jpg">)",
       R"(<IMG src="turned.jpg" width="1" height="2" alt="" border="0">)",
       "  turned.jpg (1 x 2)\r\n"},
      {{},
       R"(<img src="logo.png?v=2">)",
       R"(<IMG src="logo.png?v=2" width="367" height="187" alt="" border="0">)",
       "  logo.png?v=2 (367 x 187)\r\n"},
      {{},
       R"(<img src="my%20photo.jpg" height=30>)",
       R"(<IMG src="my%20photo.jpg" width="46" height="30" alt="" border="0">)",
       "  my%20photo.jpg (227 x 149)\r\n"},
      {{},
       R"(<img src="img\red.png">)",
       R"(<IMG src="img\red.png" width="32" height="32" alt="" border="0">)",
       "  img\\red.png (32 x 32)\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    WriteFileBytes(dir_ / "page.htm", c.before);
    RunResult result = RunBounded(dir_.Path(), c.flags);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.substr(0, kBanner.size() + 11), kBanner + " page.htm\r\n");
    EXPECT_EQ(result.output.substr(kBanner.size() + 11, std::string(c.line).size()), c.line);
    EXPECT_EQ(ReadFileBytes(dir_ / "page.htm"), std::string(c.after));
  }
}

TEST_F(Sizes, PicturesFoundByTheirUrlAreTallied) {
  WriteFileBytes(dir_ / "page.htm",
                 "<img src=\"logo.png?v=2\"><img src=\"my%20photo.jpg\" width=1 height=1>");
  RunResult result = RunBounded(dir_.Path());
  EXPECT_EQ(result.status, 0);
  // 8477 + 5770 bytes.
  EXPECT_EQ(result.output,
            kBanner + " page.htm\r\n  logo.png?v=2 (367 x 187)\r\n" + Report("13.91"));
}

// A FIFO with a writer waiting for a reader: the writer's open returns only if the run opens the
// FIFO. Both sizes given (the tally alone), none given (the probe), and under /r by a URL name.
TEST(SizesSpecialFiles, AFifoIsNeverOpened) {
  OSTRABEL_LINUX_BINARY_ONLY("FIFOs");
  const struct {
    const char* fifo;
    const char* src;
    const char* tag;
    std::vector<std::string> flags;
    bool probed;
  } cases[] = {
      {"pipe.jpg", "pipe.jpg", "<img src=pipe.jpg width=1 height=1>", {}, false},
      {"pipe.gif", "pipe.gif", "<img src=pipe.gif>", {}, true},
      {"pipe.png", "pipe.png?v=1", "<img src=pipe.png?v=1 width=5 height=5>", {"/r"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    TempDir dir;
    const std::string fifo = dir / c.fifo;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::atomic<bool> opened{false};
    std::thread writer([&] {
      const int handle = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
      opened = true;
      if (handle >= 0) close(handle);
    });
    WriteFileBytes(dir / "page.htm", c.tag);
    RunResult result = RunBounded(dir.Path(), c.flags);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, kBanner + " page.htm\r\n" +
                                 (c.probed ? "  " + std::string(c.src) + " not found\r\n" : "") +
                                 Report("0.00"));
    usleep(100 * 1000);
    EXPECT_FALSE(opened) << "the run opened the FIFO";
    // Release the writer.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (reader >= 0) close(reader);
  }
}

TEST(SizesSpecialFiles, DevicesKeepTheirTagsAndCountNothing) {
  OSTRABEL_LINUX_BINARY_ONLY("devices");
  TempDir dir;
  std::filesystem::create_symlink("/dev/zero", dir / "zero.gif");
  WriteFileBytes(dir / "page.htm",
                 "<img src=\"/dev/cpu_dma_latency\" width=1 height=1><img src=zero.gif width=7>"
                 "<img src=\"/dev/null\">");
  RunResult result = RunBounded(dir.Path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(
      result.output,
      kBanner + " page.htm\r\n  zero.gif not found\r\n  /dev/null not found\r\n" + Report("0.00"));
  EXPECT_EQ(ReadFileBytes(dir / "page.htm"),
            "<IMG src=\"/dev/cpu_dma_latency\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">"
            "<IMG src=\"zero.gif\" width=\"7\" height=\"\" alt=\"\" border=\"0\">"
            "<IMG src=\"/dev/null\" width=\"\" height=\"\" alt=\"\" border=\"0\">");
}

// What the run read, from the kernel's count of a shell that has waited for it.
int64_t BytesReadBy(const std::string& folder, RunResult& result) {
  RunOptions options;
  options.prefix = {"bash", "-c",
                    "timeout 20 \"$@\"; s=$?; sed -n 's/^rchar: //p' /proc/$$/io >&2; exit $s",
                    "bash"};
  result = RunOstrabel(folder, {}, options);
  result.output = MaskLocation(result.output);
  return std::stoll(result.errors);
}

TEST(SizesSpecialFiles, AHugeSparseJpegIsSettledFromItsFirst16MiB) {
  OSTRABEL_LINUX_BINARY_ONLY("sparse files and /proc");
  TempDir dir;
  const std::string jpeg = dir / "huge.jpg";
  WriteFileBytes(jpeg, "\xFF\xD8");
  // 10 GiB, and the most this file system allows (8 EiB where it can).
  for (const int64_t size : {int64_t{10} << 30, int64_t{8} << 40}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(truncate(jpeg.c_str(), static_cast<off_t>(size)), 0);
    WriteFileBytes(dir / "page.htm", "<img src=huge.jpg>");
    RunResult result;
    const int64_t read = BytesReadBy(dir.Path(), result);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output,
              kBanner + " page.htm\r\n" +
                  FailureReport("EJPEG", "JPEG-Fehler #" + std::to_string(JERR_NO_IMAGE)));
    EXPECT_LT(read, int64_t{17} << 20);
  }
}

}  // namespace
}  // namespace ostrabel::test
