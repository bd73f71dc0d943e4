// The run over a file system held in memory: the document loop, the mask's folder, the order,
// and what a failure leaves behind.
#include "app/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/errors.h"
#include "common/pixels_per_inch.h"
#include "support/memory_file_system.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace ostrabel {
namespace {

using test::DocumentNamesShown;
using test::Gif;
using test::MemoryFileSystem;

// Printed first by every run here, with a blank line after it; --version prints it without that
// blank line.
const std::string kBanner = "Ostrabel v1.03 (c) 2026 the Ostrabel developers\r\n\r\n";

struct Outcome {
  int status;
  std::string output;
};

// Keeps the status rather than checking it, so a test can expect a nonzero one.
Outcome RunWith(MemoryFileSystem& files, const std::vector<std::string>& arguments) {
  StringOutput console;
  const Environment environment{files, console, kDefaultPixelsPerInch};
  const int status = Run(arguments, environment);
  return {status, console.Text()};
}

TEST(Run, TheWorkedExample) {
  MemoryFileSystem files;
  files.AddFile("index.html", "<p><img src=\"logo.gif\"></p>\r\n");
  files.AddFile("logo.gif", Gif(120, 60, 1234));
  // "/a" fills alt from the picture's name without its extension, "logo"; 1234 / 1024 = 1.205,
  // shown as 1.21 kB.
  const Outcome outcome = RunWith(files, {"/a"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, kBanner +
                                " index.html\r\n"
                                "  logo.gif (120 x 60)\r\n"
                                "  ===================\r\n"
                                "  1.21 kB\r\n"
                                "\r\n");
  EXPECT_EQ(files.Bytes("index.html"),
            "<p><IMG src=\"logo.gif\" width=\"120\" height=\"60\" alt=\"logo\" "
            "border=\"0\"></p>\r\n");
}

TEST(Run, MaskFolderIsEnteredAndNamesComeInTheFolderOrder) {
  MemoryFileSystem files;
  files.AddFolder("site");
  files.AddFolder("site/images");
  files.AddFile("site/b.htm", "<img src=images/a.gif>");
  files.AddFile("site/a.html", "plain");
  files.AddFile("site/c.txt", "<img src=images/a.gif>");
  files.AddFile("site/images/a.gif", Gif(2, 3, 100));
  // Names are shown relative to the mask's folder ("a.html", not "site/a.html") and sorted, a.html
  // before b.htm though added later; the picture is found relative to the document's folder, and
  // 100 / 1024 shows as 0.10 kB.
  const Outcome outcome = RunWith(files, {"site/*.htm?"});
  EXPECT_EQ(outcome.output, kBanner + " a.html\r\n  ===================\r\n  0.00 kB\r\n\r\n" +
                                " b.htm\r\n  images/a.gif (2 x 3)\r\n  ===================\r\n" +
                                "  0.10 kB\r\n\r\n");
  // "*.htm?" does not match c.txt, and a page without pictures is reported with 0.00 kB while its
  // bytes stay as they were.
  EXPECT_EQ(files.Bytes("site/c.txt"), "<img src=images/a.gif>");
  EXPECT_EQ(files.Bytes("site/a.html"), "plain");
}

TEST(Run, AFinishedDocumentIsNotWrittenAgain) {
  MemoryFileSystem files;
  files.AddFile("index.html", "<p><img src=\"logo.gif\"></p>\r\n");
  files.AddFile("logo.gif", Gif(120, 60, 1234));
  RunWith(files, {});
  // The first run rewrites the page once; the second finds every tag already complete and replaces
  // nothing.
  EXPECT_EQ(files.documentReplaces, 1);
  const std::string finished = files.Bytes("index.html");
  const Outcome again = RunWith(files, {});
  EXPECT_EQ(files.documentReplaces, 1);
  EXPECT_EQ(files.Bytes("index.html"), finished);
  // The report is the same whether or not the document was written.
  EXPECT_EQ(again.output, kBanner + " index.html\r\n  ===================\r\n  1.21 kB\r\n\r\n");
}

TEST(Run, SubfoldersAreWalkedDepthFirstAfterTheFolder) {
  MemoryFileSystem files;
  files.AddFile("b.htm", "x\r\n");
  files.AddFolder("a");
  files.AddFile("a/in.htm", "<img src=p.gif>\r\n");
  files.AddFile("a/p.gif", Gif(4, 5, 14));
  files.AddFolder("a/deep");
  files.AddFile("a/deep/z.htm", "z\r\n");
  files.AddFolder(".git");
  files.AddFile(".git/hidden.htm", "h");
  files.AddFolder("c.htm");  // a folder that matches: walked, not refused
  files.AddFile("c.htm/d.htm", "d\r\n");
  // The order: the top folder's documents, then each subfolder depth first (a, a/deep, then
  // c.htm); .git is skipped as hidden, and 14 / 1024 shows as 0.01 kB.
  const Outcome outcome = RunWith(files, {"/s"});
  EXPECT_EQ(outcome.status, 0);
  const std::string report = "  ===================\r\n  0.00 kB\r\n\r\n";
  EXPECT_EQ(outcome.output, kBanner + " b.htm\r\n" + report + " a/in.htm\r\n  p.gif (4 x 5)\r\n" +
                                "  ===================\r\n  0.01 kB\r\n\r\n" + " a/deep/z.htm\r\n" +
                                report + " c.htm/d.htm\r\n" + report);
  EXPECT_EQ(files.Bytes("a/in.htm"),
            "<IMG src=\"p.gif\" width=\"4\" height=\"5\" alt=\"\" border=\"0\">\r\n");
  EXPECT_EQ(files.Bytes(".git/hidden.htm"), "h");
}

TEST(Run, ShowOnlyPrintsEachChangedTagAndWritesNothing) {
  MemoryFileSystem files;
  const std::string page =
      "<img src=a.gif> <IMG src=\"a.gif\" width=\"1\" height=\"2\" alt=\"\" border=\"0\">\r\n";
  files.AddFile("p.htm", page);
  files.AddFile("a.gif", Gif(3, 4, 100));
  const Outcome outcome = RunWith(files, {"/n"});
  // Only the tag that changes gets a "-" and a "+" line; the second tag is already complete and
  // prints nothing, yet both count: 200 / 1024 shows as 0.20 kB.
  EXPECT_EQ(outcome.output,
            kBanner + " p.htm\r\n  a.gif (3 x 4)\r\n" + "  - <img src=a.gif>\r\n" +
                "  + <IMG src=\"a.gif\" width=\"3\" height=\"4\" alt=\"\" border=\"0\">\r\n" +
                "  ===================\r\n  0.20 kB\r\n\r\n");
  EXPECT_EQ(files.Bytes("p.htm"), page);
  EXPECT_EQ(files.documentReplaces, 0);
  // The file system was told before any document: it opens nothing for writing.
  EXPECT_TRUE(files.lookOnly);
}

TEST(Run, MissingMaskFolderProcessesNothing) {
  MemoryFileSystem files;
  files.AddFile("a.htm", "x");
  // A mask whose folder does not exist is no error: banner only, status 0, nothing written.
  const Outcome outcome = RunWith(files, {"nowhere/*.htm"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, kBanner);
  EXPECT_EQ(files.documentReplaces, 0);
}

TEST(Run, HelpTouchesNothing) {
  MemoryFileSystem files;
  files.AddFile("a.htm", "x");
  // "/?" wins over the "/r" given before it.
  const Outcome outcome = RunWith(files, {"/r", "/?"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output.substr(0, kBanner.size()), kBanner);
  EXPECT_NE(outcome.output.find(" syntax: Ostrabel [filemask] [/r] [/a] [/?]\r\n"),
            std::string::npos);
  EXPECT_EQ(files.Bytes("a.htm"), "x");
}

TEST(Run, FirstFailureEndsTheRunAndLaterDocumentsAreNotTouched) {
  MemoryFileSystem files;
  files.AddFile("a.htm", "<img src=x.gif>");
  files.AddFile("b.htm", "two");
  files.AddFile("c.htm", "three");
  // Makes the replacing of b.htm fail with code 5; the failure leaves Run as an EInOutError.
  files.replaceFailures["b.htm"] = 5;
  StringOutput console;
  const Environment environment{files, console, kDefaultPixelsPerInch};
  EXPECT_THROW(ostrabel::Run({}, environment), EInOutError);
  EXPECT_EQ(files.Bytes("a.htm"), R"(<IMG src="x.gif" width="" height="" alt="" border="0">)");
  EXPECT_EQ(files.Bytes("b.htm"), "two");
  EXPECT_EQ(files.Bytes("c.htm"), "three");
  // a.htm was written before the failure even though its picture is missing; b.htm's name is
  // printed before its write fails, and c.htm is never reached.
  EXPECT_EQ(console.Text(),
            kBanner + " a.htm\r\n  x.gif not found\r\n  ===================\r\n  0.00 kB\r\n\r\n" +
                " b.htm\r\n");
}

// Without /s a folder matching the default masks makes Run throw with code 5, whereas under /s
// such a folder is walked.
TEST(Run, AFolderThatMatchesIsRefused) {
  MemoryFileSystem files;
  files.AddFolder("old.htm");
  StringOutput console;
  const Environment environment{files, console, kDefaultPixelsPerInch};
  try {
    ostrabel::Run({}, environment);
    FAIL() << "a folder was taken as a document";
  } catch (const EInOutError& failure) {
    EXPECT_EQ(failure.Code(), 5);
  }
}

// Masks are handled in the order given and a document reached twice is done once: "A.HTM" and
// "./a.htm" are the same a.htm, "*.htm" adds nothing after "*.htm?", a missing name is skipped, a
// name outside the default masks such as x.txt is still taken when given, and with /s a bare name
// is found in subfolders and shown with its path.
TEST(Run, EveryMaskInTurnEachDocumentOnce) {
  // a.htm, b.htm, c.html and sub/d.htm, sub/e.htm in the folder; x.txt matches no default mask.
  struct Case {
    std::vector<std::string> arguments;
    // The document names as shown, joined by '|'.
    const char* documents;
  } cases[] = {
      {{"c.html", "a.htm"}, "c.html|a.htm"},
      {{"b.htm", "*.htm", "a.htm"}, "b.htm|a.htm"},
      {{"A.HTM", "a.htm", "./a.htm"}, "a.htm"},
      {{"*.htm?", "*.htm"}, "a.htm|b.htm|c.html"},
      {{"missing.htm", "b.htm"}, "b.htm"},
      {{"sub/e.htm", "a.htm", "sub/d.htm", "sub/*.htm"}, "e.htm|a.htm|d.htm"},
      {{"sub/*.htm", "sub/../a.htm", "nowhere/*.htm", "x.txt"}, "d.htm|e.htm|a.htm|x.txt"},
      {{"/s", "e.htm", "a.htm"}, "sub/e.htm|a.htm"},
      {{"/s", "sub/*.htm", "*.htm"}, "d.htm|e.htm|a.htm|b.htm"},
  };
  for (const auto& c : cases) {
    // Each case starts from fresh files, so the count of replaces holds only that case's writes.
    MemoryFileSystem files;
    files.AddFolder("sub");
    for (const char* name : {"a.htm", "b.htm", "c.html", "x.txt", "sub/d.htm", "sub/e.htm"}) {
      files.AddFile(name, std::string("<img src=p.gif> ") + name);
    }
    files.AddFile("p.gif", Gif(1, 1, 10));
    files.AddFile("sub/p.gif", Gif(2, 2, 10));
    const Outcome outcome = RunWith(files, c.arguments);
    const std::string where = testing::PrintToString(c.arguments);
    EXPECT_EQ(outcome.status, 0) << where;
    EXPECT_EQ(DocumentNamesShown(outcome.output), c.documents) << where;
    // Each document shown was written once, and its pictures were found in its own folder.
    EXPECT_EQ(files.documentReplaces,
              static_cast<int>(std::count(c.documents, c.documents + strlen(c.documents), '|')) + 1)
        << where;
  }
}

TEST(Run, ALookFindingAChangeEndsWithThree) {
  MemoryFileSystem files;
  files.AddFile("done.htm", "<IMG src=\"p.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">");
  files.AddFile("p.gif", Gif(1, 1, 10));
  // A look-only run ends with 0 when nothing would change, with a mask or without.
  EXPECT_EQ(RunWith(files, {"-n"}).status, 0);
  EXPECT_EQ(RunWith(files, {"done.htm", "/n"}).status, 0);
  files.AddFile("new.htm", "<img src=p.gif>");
  // kChangesStatus as soon as one shown document would change, even when another named with it is
  // complete; still nothing is written.
  EXPECT_EQ(RunWith(files, {"/n"}).status, kChangesStatus);
  EXPECT_EQ(RunWith(files, {"-n", "new.htm", "done.htm"}).status, kChangesStatus);
  EXPECT_EQ(files.documentReplaces, 0);
  // Writing is no failure: a run that changes pages ends with 0.
  EXPECT_EQ(RunWith(files, {}).status, 0);
  EXPECT_EQ(files.documentReplaces, 1);
}

TEST(Run, VersionAndUnknownOptionsTouchNothing) {
  MemoryFileSystem files;
  files.AddFile("a.htm", "<img src=p.gif>");
  // --version after a name wins, and the "-x" after it is not read.
  const Outcome version = RunWith(files, {"a.htm", "--version", "-x"});
  EXPECT_EQ(version.status, 0);
  // The banner without its last "\r\n".
  EXPECT_EQ(version.output, kBanner.substr(0, kBanner.size() - 2));
  const Outcome unknown = RunWith(files, {"a.htm", "-x", "--help"});
  // "-x" ends the reading before "--help" is seen; the run prints the banner and a hint and ends
  // with kUsageStatus.
  EXPECT_EQ(unknown.status, kUsageStatus);
  EXPECT_EQ(unknown.output, kBanner + "Unknown option -x (ostrabel --help lists the options)\r\n");
  EXPECT_EQ(files.Bytes("a.htm"), "<img src=p.gif>");
  // Neither run listed any folder.
  EXPECT_TRUE(files.listed.empty());
}

}  // namespace
}  // namespace ostrabel
