// Bad input of every sort: broken pictures under every extension, awkward names, links that lead
// nowhere, FIFOs and devices, documents that are not text. Each has its exact outcome; none may
// crash or hang the run, and a document is only ever its old or its new content.
#include <gtest/gtest.h>
#include <jerror.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

// A UNIX socket bound at `path`, left in place when its handle is closed.
void MakeSocket(const std::string& path) {
  const int handle = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(handle, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  EXPECT_EQ(bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(handle);
}

// What the run prints for one picture: its line and the end of the document's report, or the
// failure report.
struct Outcome {
  bool measured;
  std::string text;
};

TEST(FaultInput, BrokenPicturesOfEveryKindUnderEveryExtension) {
  std::string garbage;
  for (int i = 0; garbage.size() < 100; ++i) garbage += "no picture " + std::to_string(i) + " ";
  const std::string png = Fixture("probe/basn2c16.png");
  // A supported name is read as what its first bytes show; content that shows nothing goes by
  // the extension, where a cut GIF or PNG header is not measurable.
  const struct {
    const char* what;
    std::string bytes;
    const char* shows;   // upper-case extension of the kind the first bytes show, or ""
    const char* figure;  // bytes / 1024
  } contents[] = {
      {"gif cut in its header", Gif(300, 200, 8), ".GIF", "0.01"},                       // 8 bytes
      {"png cut in its header", png.substr(0, 20), ".PNG", "0.02"},                      // 20 bytes
      {"jpeg cut in its frame header", Fixture("jpeg/cut_in_sof.jpg"), ".JPG", "0.16"},  // 165
      // 16 bytes: 0.0156 rounds up.
      {"bitmap cut in its header size", Fixture("bmp/ends_in_hsize.bmp"), ".BMP", "0.02"},
      {"metafile cut in its body", Fixture("wmf/body_10_bytes.wmf"), ".WMF", "0.03"},  // 32
      {"garbage", garbage, "", "0.10"},                                                // 104
      {"one byte", "\xFF", "", "0.00"},
  };
  for (const auto& content : contents) {
    const std::string& b = content.bytes;
    for (const std::string extension :
         {".gif", ".GIF", ".png", ".ping", ".jpg", ".JPEG", ".bmp", ".wmf", ".emf", ".tif", ""}) {
      const std::string name = "picture" + extension;
      std::string upper = extension;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper == ".PING") upper = ".PNG";
      if (upper == ".JPEG") upper = ".JPG";
      const bool supported = upper == ".GIF" || upper == ".PNG" || upper == ".JPG" ||
                             upper == ".BMP" || upper == ".WMF";
      if (supported && *content.shows != '\0') upper = content.shows;
      Outcome expected;
      if (upper == ".GIF" || upper == ".PNG") {
        // Every GIF and PNG content here is cut short of its size, or no picture at all.
        expected = {true, "  " + name + " not supported file type\r\n" + Report(content.figure)};
      } else if (upper == ".JPG") {
        const bool jpegStart = b.compare(0, 2, "\xFF\xD8") == 0;
        expected = {false, FailureReport(
                               "EJPEG", "JPEG-Fehler #" + std::to_string(jpegStart ? JERR_BAD_LENGTH
                                                                                   : JERR_NO_SOI))};
      } else if (upper == ".BMP") {
        expected = b.size() < 14 || b.compare(0, 2, "BM") == 0
                       ? Outcome{false, FailureReport("EReadError", "Stream-Read-Fehler")}
                       : Outcome{false, FailureReport("EInvalidGraphic", InvalidBitmap())};
      } else if (upper == ".WMF") {
        expected = {false, FailureReport("EInvalidGraphic", InvalidMetafile())};
      } else {
        expected = {true, "  " + name + " not supported file type\r\n" + Report(content.figure)};
      }
      TempDir dir;
      WriteFileBytes(dir / name, b);
      const std::string page = "<img src=\"" + name + "\">\r\n";
      WriteFileBytes(dir / "page.htm", page);
      RunResult result = RunBounded(dir.Path());
      SCOPED_TRACE(std::string(content.what) + " named " + name);
      EXPECT_EQ(result.status, expected.measured ? 0 : 1);
      EXPECT_EQ(result.output, kBanner + " page.htm\r\n" + expected.text);
      EXPECT_EQ(Snapshot(dir.Path()).size(), 2u) << "no stray file";
      if (!expected.measured) {
        EXPECT_EQ(ReadFileBytes(dir / "page.htm"), page);
      }
    }
  }
}

TEST(FaultInput, NamesWithBlanksQuotesShellSignsAndLineFeedsAreTakenAsTheyStand) {
  OSTRABEL_LINUX_BINARY_ONLY(
      "names with quotes, line feeds and control signs, which Windows forbids");
  const std::string longName = std::string(300, 'n') + ".gif";
  const struct {
    std::string document;
    std::string src;      // as written in the tag
    std::string picture;  // the name it stands for
    bool shown;           // a browser shows the file of that name
  } cases[] = {
      {"my page.htm", "\"my pic.gif\"", "my pic.gif", true},
      {"it's \"quoted\".htm", "\"it's.gif\"", "it's.gif", true},
      {"$(touch pwned); `touch pwned` | & > <.htm", "$(touch${IFS}pwned);|&`x`.gif",
       "$(touch${IFS}pwned);|&`x`.gif", true},
      // A browser drops the tabs and line ends of a name it reads as a URL: the file that has
      // them is not the picture it shows.
      {"new\nline.htm", "'new\nline.gif'", "new\nline.gif", false},
      // Outside quotes a tab separates attributes, as in a browser.
      {"tab\tand\x01control.htm", "\"tab\tand\x01control.gif\"", "tab\tand\x01control.gif", false},
      {"long.htm", longName, longName, false},  // longer than a name may be: it names nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    TempDir dir;
    const bool exists = c.shown;
    if (c.picture != longName) WriteFileBytes(dir / c.picture, Gif(1, 2, 100));
    WriteFileBytes(dir / c.document, "<img src=" + c.src + ">");
    RunResult result = RunBounded(dir.Path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              kBanner + " " + c.document + "\r\n  " + c.picture +
                  (exists ? " (1 x 2)\r\n" + Report("0.10") : " not found\r\n" + Report("0.00")));
    EXPECT_EQ(ReadFileBytes(dir / c.document),
              "<IMG src=\"" + c.picture + "\" width=\"" + (exists ? "1" : "") + "\" height=\"" +
                  (exists ? "2" : "") + "\" alt=\"\" border=\"0\">");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned")) << "no shell ever sees a name";
    EXPECT_EQ(Snapshot(dir.Path()).size(), c.picture != longName ? 2u : 1u);
  }
}

TEST(FaultInput, PicturesUpTheTreeAndByAbsolutePath) {
  TempDir dir;
  std::filesystem::create_directory(dir / "site");
  WriteFileBytes(dir / "up.gif", Gif(3, 4, 1024));
  WriteFileBytes(dir / "abs.gif", Gif(5, 6, 2048));
  const std::string absolute = dir / "abs.gif";
  WriteFileBytes(dir / "site/page.htm", "<img src=../up.gif><img src=\"" + absolute + "\">");
  RunResult result = RunBounded(dir.Path(), {"site/*.htm"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " page.htm\r\n  ../up.gif (3 x 4)\r\n  " + absolute +
                               " (5 x 6)\r\n" + Report("3.00"));
  EXPECT_EQ(ReadFileBytes(dir / "site/page.htm"),
            "<IMG src=\"../up.gif\" width=\"3\" height=\"4\" alt=\"\" border=\"0\">"
            "<IMG src=\"" +
                absolute + "\" width=\"5\" height=\"6\" alt=\"\" border=\"0\">");
}

TEST(FaultInput, LinkLoopsFifosAndDevicesAsPictures) {
  OSTRABEL_LINUX_BINARY_ONLY("symbolic links, FIFOs, devices and sockets");
  // A loop names nothing; a FIFO, a device or a socket is no regular file, so it is not found and
  // never opened (opening some devices changes the machine's state while they are open).
  TempDir dir;
  std::filesystem::create_symlink("loop.gif", dir / "loop.gif");
  std::filesystem::create_symlink("loop.jpg", dir / "loop.jpg");
  ASSERT_EQ(mkfifo((dir / "fifo.gif").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir / "fifo.jpg").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir / "fifo.bmp").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.png");
  std::filesystem::create_symlink("/dev/zero", dir / "zero.wmf");
  std::filesystem::create_symlink("/dev/urandom", dir / "random.jpeg");
  // A socket cannot even be opened: it has no bytes either.
  MakeSocket(dir / "socket.gif");
  MakeSocket(dir / "socket.jpg");
  const std::string page =
      "<img src=loop.gif><img src=loop.jpg><img src=fifo.gif><img src=fifo.jpg>"
      "<img src=fifo.bmp><img src=zero.png><img src=random.jpeg><img src=socket.gif>"
      "<img src=socket.jpg>";
  WriteFileBytes(dir / "page.htm", page);
  RunResult result = RunBounded(dir.Path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner +
                               " page.htm\r\n"
                               "  loop.gif not found\r\n"
                               "  loop.jpg not found\r\n"
                               "  fifo.gif not found\r\n"
                               "  fifo.jpg not found\r\n"
                               "  fifo.bmp not found\r\n"
                               "  zero.png not found\r\n"
                               "  random.jpeg not found\r\n"
                               "  socket.gif not found\r\n"
                               "  socket.jpg not found\r\n" +
                               Report("0.00"));
  // Not even a metafile's reader sees a device.
  WriteFileBytes(dir / "page.htm", "<img src=zero.wmf width=3 height=4>");
  result = RunBounded(dir.Path(), {"/r"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " page.htm\r\n  zero.wmf not found\r\n" + Report("0.00"));
  EXPECT_EQ(ReadFileBytes(dir / "page.htm"),
            "<IMG src=\"zero.wmf\" width=\"3\" height=\"4\" alt=\"\" border=\"0\">");
}

TEST(FaultInput, LinkLoopsFifosDevicesAndOverlongTargetsAsDocuments) {
  OSTRABEL_LINUX_BINARY_ONLY("symbolic links, FIFOs, devices and sockets");
  const std::string overlong(300, 'x');
  const struct {
    const char* name;
    std::string report;
  } cases[] = {
      {"loop.htm", FailureReport("EInOutError", InvalidFileName())},
      {"long.htm", FailureReport("EInOutError", InvalidFileName())},
      {"fifo.htm", FailureReport("EInOutError", "Dateizugriff verweigert")},
      {"null.htm", FailureReport("EInOutError", "Dateizugriff verweigert")},
      {"socket.htm", FailureReport("EInOutError", "Dateizugriff verweigert")},
  };
  TempDir dir;
  std::filesystem::create_symlink("loop.htm", dir / "loop.htm");
  std::filesystem::create_symlink(overlong, dir / "long.htm");
  ASSERT_EQ(mkfifo((dir / "fifo.htm").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/null", dir / "null.htm");
  MakeSocket(dir / "socket.htm");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult result = RunBounded(dir.Path(), {c.name});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, kBanner + " " + c.name + "\r\n" + c.report);
  }
  EXPECT_EQ(CountEntries(dir.Path()), 5u) << "nothing was created";
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo.htm"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "null.htm"));
}

TEST(FaultInput, DocumentsThatAreNotTextKeepEveryByte) {
  // A PNG file's signature holds CR LF and then SUB: one line, then a tail kept as it is, so the
  // whole file comes back unchanged.
  const std::string png = Fixture("probe/basn2c16.png");
  // Every byte value but '<', line ends and SUB among them: no tag, so not a byte changes.
  std::string bytes;
  for (int round = 0; round < 64; ++round) {
    for (int i = 0; i < 256; ++i) {
      const int c = (i + round) & 0xFF;
      if (c != '<') bytes += static_cast<char>(c);
    }
  }
  TempDir dir;
  WriteFileBytes(dir / "image.htm", png);
  WriteFileBytes(dir / "noise.htm", bytes);
  RunResult result = RunBounded(dir.Path(), {"*.htm"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            kBanner + " image.htm\r\n" + Report("0.00") + " noise.htm\r\n" + Report("0.00"));
  EXPECT_TRUE(ReadFileBytes(dir / "image.htm") == png);
  EXPECT_TRUE(ReadFileBytes(dir / "noise.htm") == bytes);
}

}  // namespace
}  // namespace ostrabel::test
