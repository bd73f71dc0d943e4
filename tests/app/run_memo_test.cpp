// The pictures a run remembers from one document to the next, over a file system held in memory.
#include <gtest/gtest.h>

#include "app/run.h"
#include "common/pixels_per_inch.h"
#include "support/memory_file_system.h"
#include "support/picture_builders.h"

namespace ostrabel {
namespace {

using test::Gif;
using test::MemoryFileSystem;

// Fails the test on any nonzero status and hands back only the console text.
std::string RunWith(MemoryFileSystem& files, const std::vector<std::string>& arguments) {
  StringOutput console;
  const Environment environment{files, console, kDefaultPixelsPerInch};
  EXPECT_EQ(Run(arguments, environment), 0);
  return console.Text();
}

// The tag a rewrite leaves: the size given, an empty alt and border 0.
std::string Tagged(const char* src, int width, int height) {
  return std::string("<IMG src=\"") + src + "\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" alt=\"\" border=\"0\">";
}

// The tally per document: two tags of 1234 bytes make 2468 / 1024 = 2.41 kB; in b.htm the second
// tag already holds a size, so it is counted but gets no line and keeps its 1 x 2.
TEST(RunMemo, PictureOfManyDocumentsIsOpenedOnceAndPrintedForEachTag) {
  MemoryFileSystem files;
  files.AddFile("logo.gif", Gif(120, 60, 1234));
  files.AddFile("a.htm", "<img src=logo.gif><img src=logo.gif>");
  files.AddFile("b.htm", "<img src=logo.gif><img src=logo.gif width=1 height=2>");
  const std::string output = RunWith(files, {});
  const std::string line = "  logo.gif (120 x 60)\r\n";
  const std::string tally = "  ===================\r\n  2.41 kB\r\n\r\n";
  EXPECT_NE(output.find(" a.htm\r\n" + line + line + tally + " b.htm\r\n" + line + tally),
            std::string::npos)
      << output;
  // Four tags in two documents, yet the picture is opened only once.
  EXPECT_EQ(files.pictureOpens, 1);
  // One look at the file for the folder's documents, for every tag's probe and tally.
  EXPECT_EQ(files.identityLooks, 1);
  EXPECT_EQ(files.Bytes("b.htm"), Tagged("logo.gif", 120, 60) + Tagged("logo.gif", 1, 2));
}

TEST(RunMemo, SameNameInAnotherFolderIsAnotherPicture) {
  MemoryFileSystem files;
  for (const char* folder : {"a", "b", "c"}) {
    files.AddFolder(folder);
    files.AddFile(std::string(folder) + "/in.htm", "<img src=p.gif>");
  }
  files.AddFile("a/p.gif", Gif(4, 5, 14));
  files.AddFile("b/p.gif", Gif(7, 8, 2048));
  // c has none: its document finds nothing, whatever the others held.
  const std::string output = RunWith(files, {"/s"});
  // Each folder's page takes the size of its own p.gif, 4 x 5 and 7 x 8.
  EXPECT_EQ(files.Bytes("a/in.htm"), Tagged("p.gif", 4, 5));
  EXPECT_EQ(files.Bytes("b/in.htm"), Tagged("p.gif", 7, 8));
  // With no picture found, width and height stay empty rather than taking another folder's p.gif
  // of the same name.
  EXPECT_EQ(files.Bytes("c/in.htm"),
            "<IMG src=\"p.gif\" width=\"\" height=\"\" alt=\"\" border=\"0\">");
  // 2048 / 1024 shows as 2.00 kB.
  EXPECT_NE(output.find(" b/in.htm\r\n  p.gif (7 x 8)\r\n  ===================\r\n  2.00 kB"),
            std::string::npos)
      << output;
  // A picture not found adds nothing to the tally, hence 0.00 kB.
  EXPECT_NE(output.find(" c/in.htm\r\n  p.gif not found\r\n  ===================\r\n  0.00 kB"),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace ostrabel
