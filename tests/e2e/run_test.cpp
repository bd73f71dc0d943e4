// The run as a user sees it: the real binary in a temporary folder, its output bytes, its exit
// status and the files it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

// The help text that follows the banner on every form of the help request; each line ends in CR
// LF.
const std::string kHelp =
    "\r\n"
    " Ostrabel reformats <IMG> tags in a html document with appropriate\r\n"
    " width=, height= and alt= statements.\r\n"
    " JPG, JPEG, BMP, GIF, PNG & PING supported.\r\n"
    " WebP, AVIF, JPEG XL, ICO, CUR & SVG too, sized as a browser shows them.\r\n"
    "\r\n"
    " syntax: Ostrabel [filemask] [/r] [/a] [/?]\r\n"
    "\r\n"
    "         filemask  tag specified files only (default: *.htm?)\r\n"
    "\r\n"
    "         /r        retag every IMG statement, except for SPACE.GIF\r\n"
    "                   (default: tag only IMG statements without width= or height=)\r\n"
    "\r\n"
    "         /a        use alt=\"picturename w/o extension\" except for SPACE.GIF\r\n"
    "                   (default: alt=\"\")\r\n"
    "\r\n"
    "         /s        tag files in subfolders too (default: this folder only)\r\n"
    "\r\n"
    "         /n        show changes, write nothing (default: write)\r\n"
    "\r\n"
    "         /?        this help (default: no help)\r\n"
    "\r\n"
    " Several filemasks may be given (Ostrabel *.html); each file is tagged once.\r\n"
    " Unix forms: -r, -a, -s, -n, combined (-rn), -h or --help, --version,\r\n"
    "         and -- before filemasks that begin with - or /.\r\n"
    " Exit status: 0 done, 1 failure, 2 unknown option,\r\n"
    "         3 with /n when a file would change.\r\n";

class RunTest : public testing::Test {
 protected:
  void Put(const std::string& name, const std::string& bytes) {
    // Parent folders are made first, so names such as "site/img/logo.gif" can be put directly.
    std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
    WriteFileBytes(dir_ / name, bytes);
  }
  std::string Get(const std::string& name) { return ReadFileBytes(dir_ / name); }
  // Every run through this helper also checks that nothing reached standard error.
  RunResult Run(const std::vector<std::string>& arguments, const RunOptions& options = {}) {
    RunResult result = RunOstrabel(dir_.Path(), arguments, options);
    EXPECT_EQ(result.errors, "") << "nothing goes to standard error";
    result.output = MaskLocation(result.output);
    return result;
  }
  TempDir dir_;
};

TEST_F(RunTest, TheRoadOfOneDocument) {
  Put("index.html", "<p><img src=\"logo.gif\"></p>\r\n");
  Put("logo.gif", Gif(120, 60, 1234));
  // With /a the alt text is the picture's name without its extension, here "logo".
  RunResult result = Run({"/a"});
  EXPECT_EQ(result.status, 0);
  // The figure is the pictures' bytes in KiB to two places: 1234 / 1024 = 1.205, shown as 1.21.
  EXPECT_EQ(result.output, kBanner + " index.html\r\n  logo.gif (120 x 60)\r\n" + Report("1.21"));
  EXPECT_EQ(
      Get("index.html"),
      "<p><IMG src=\"logo.gif\" width=\"120\" height=\"60\" alt=\"logo\" border=\"0\"></p>\r\n");
}

TEST_F(RunTest, NoMatchPrintsTheBannerOnly) {
  Put("notes.txt", "<img src=a.gif>");
  RunResult result = Run({});
  EXPECT_EQ(result.status, 0);
  // No matching document still exits 0 and prints only the banner.
  EXPECT_EQ(result.output, kBanner);
  EXPECT_EQ(Get("notes.txt"), "<img src=a.gif>");
  // A named file that does not exist, and a folder that does not exist, are no match either.
  EXPECT_EQ(Run({"missing.htm"}).output, kBanner);
  EXPECT_EQ(Run({"nowhere/*.htm"}).output, kBanner);
}

TEST_F(RunTest, HelpAnywhereStopsBeforeTheSearch) {
  Put("a.htm", "<img src=a.gif>");
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"/?"}, {"/r", "/?", "*.htm"}, {"*.htm", "/a", "/?"}}) {
    RunResult result = Run(arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, kBanner + kHelp);
  }
  EXPECT_EQ(Get("a.htm"), "<img src=a.gif>");
  // "/?x" is a mask, not a request for help.
  EXPECT_EQ(Run({"/?x"}).output, kBanner);
}

TEST_F(RunTest, DocumentsInSearchOrderEachWithItsOwnFigure) {
  // The expected order is case-insensitive (A.htm, b.html, INDEX.HTML), and the default mask
  // matches .HTML in capitals but not c.txt.
  OSTRABEL_LINUX_BINARY_ONLY("expects the sorted order of the Linux search");
  Put("b.html", "<img src=one.gif>\r\n");
  Put("A.htm", "<img src=one.gif><img src=two.gif>\n");
  Put("INDEX.HTML", "no tags\r\n");
  Put("c.txt", "<img src=one.gif>");
  Put("one.gif", Gif(1, 2, 128));
  Put("two.gif", Gif(3, 4, 512));
  RunResult result = Run({});
  EXPECT_EQ(result.status, 0);
  // Each document's figure covers only its own pictures: 128 + 512 = 640 bytes gives 0.625, shown
  // as 0.63, and 128 alone gives 0.13.
  EXPECT_EQ(result.output, kBanner + " A.htm\r\n  one.gif (1 x 2)\r\n  two.gif (3 x 4)\r\n" +
                               Report("0.63") + " b.html\r\n  one.gif (1 x 2)\r\n" +
                               Report("0.13") + " INDEX.HTML\r\n" + Report("0.00"));
  // A.htm keeps its LF line end; the line end is not changed to CR LF.
  EXPECT_EQ(Get("A.htm"),
            "<IMG src=\"one.gif\" width=\"1\" height=\"2\" alt=\"\" border=\"0\">"
            "<IMG src=\"two.gif\" width=\"3\" height=\"4\" alt=\"\" border=\"0\">\n");
  EXPECT_EQ(Get("INDEX.HTML"), "no tags\r\n");
  EXPECT_EQ(Get("c.txt"), "<img src=one.gif>");
}

TEST_F(RunTest, MaskWithAFolderWorksInThatFolder) {
  Put("site/page.html", "<img src=\"img/logo.gif\">");
  Put("site/img/logo.gif", Gif(7, 9, 2048));
  Put("page.html", "untouched");
  RunResult result = Run({"site/*.html"});
  EXPECT_EQ(result.status, 0);
  // The document line shows the name without the mask's folder, and the picture path is resolved
  // from the document's folder: 2048 / 1024 = 2.00.
  EXPECT_EQ(result.output, kBanner + " page.html\r\n  img/logo.gif (7 x 9)\r\n" + Report("2.00"));
  EXPECT_EQ(Get("site/page.html"),
            "<IMG src=\"img/logo.gif\" width=\"7\" height=\"9\" alt=\"\" border=\"0\">");
  EXPECT_EQ(Get("page.html"), "untouched");
}

TEST_F(RunTest, AnAbsoluteMaskWorksInItsFolderLikeARelativeOne) {
  Put("site/page.html", "<img src=\"img/logo.gif\">");
  Put("site/img/logo.gif", Gif(7, 9, 2048));
  Put("page.html", "untouched");
  TempDir elsewhere;  // the run starts in a folder that holds nothing of the site
  RunResult result = RunOstrabel(elsewhere.Path(), {dir_ / "site/*.html"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " page.html\r\n  img/logo.gif (7 x 9)\r\n" + Report("2.00"));
  EXPECT_EQ(Get("site/page.html"),
            "<IMG src=\"img/logo.gif\" width=\"7\" height=\"9\" alt=\"\" border=\"0\">");
  EXPECT_EQ(Get("page.html"), "untouched");
  // The folder the run starts in gets nothing written into it.
  EXPECT_EQ(CountEntries(elsewhere.Path()), 0u);
}

TEST_F(RunTest, AnEmptyArgumentIsDropped) {
  const std::string page = "<img src=x.gif width=1 height=1>";
  const std::string rewritten =
      "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">";
  // Alone, it leaves the default mask; after a mask, it does not replace it.
  Put("a.htm", page);
  Put("b.html", page);
  // The tags already carry width and height, so without /r x.gif is neither looked up nor listed,
  // yet each tag is still written out in the tool's form.
  RunResult result = Run({""});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            kBanner + " a.htm\r\n" + Report("0.00") + " b.html\r\n" + Report("0.00"));
  EXPECT_EQ(Get("a.htm"), rewritten);
  EXPECT_EQ(Get("b.html"), rewritten);
  Put("a.htm", page);
  Put("b.html", page);
  // With /r the tag is retagged, so x.gif is looked up and reported missing; a.htm stays as it
  // was, because the mask b.html stands.
  result = Run({"b.html", "", "/r"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " b.html\r\n  x.gif not found\r\n" + Report("0.00"));
  EXPECT_EQ(Get("a.htm"), page);
}

TEST_F(RunTest, AFolderMatchingTheMaskEndsTheRunWithCode5) {
  // A folder whose name matches the default mask is taken as a document and ends the run with
  // status 1.
  std::filesystem::create_directory(dir_ / "folder.htm");
  RunResult result = Run({});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            kBanner + " folder.htm\r\n" + FailureReport("EInOutError", "Dateizugriff verweigert"));
}

TEST_F(RunTest, AReadOnlyDocumentIsRetaggedButNotWritten) {
  const std::string page = "<img src=\"a.gif\">\r\n";
  Put("ro.htm", page);
  Put("a.gif", Gif(5, 5, 20));
  // The picture line is printed before the failure, so measuring happens first and the refusal
  // only comes when the file is saved.
  chmod((dir_ / "ro.htm").c_str(), 0444);
  RunResult result = Run({});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, kBanner + " ro.htm\r\n  a.gif (5 x 5)\r\n" +
                               FailureReport("EInOutError", "Dateizugriff verweigert"));
  EXPECT_EQ(Get("ro.htm"), page);
}

TEST_F(RunTest, ADocumentLockedByAnotherProcessFailsWithCode32) {
  OSTRABEL_LINUX_BINARY_ONLY("an flock lock");
  Put("a.htm", "<img src=x.gif>");
  // flock locks belong to the open file: ours excludes the child's.
  int handle = open((dir_ / "a.htm").c_str(), O_RDONLY);
  ASSERT_EQ(flock(handle, LOCK_EX), 0);
  RunResult result = Run({});
  close(handle);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, kBanner + " a.htm\r\n" + FailureReport("EInOutError", "E/A-Fehler 32"));
  EXPECT_EQ(Get("a.htm"), "<img src=x.gif>");
}

TEST_F(RunTest, AFailedWriteKeepsTheOldDocumentWhole) {
  OSTRABEL_LINUX_BINARY_ONLY("prlimit");
  // A file-size limit below the rewritten document's size makes the write fail part-way.
  std::string page;
  // Each line is 34 bytes, so the page is 6800 bytes, already above the 4096-byte limit, and the
  // rewritten page is longer still; Put runs in the test process, where no limit applies.
  for (int i = 0; i < 200; ++i) page += "<img src=x.gif width=1 height=1>\r\n";
  Put("big.htm", page);
  RunOptions limited;
  limited.prefix = {"prlimit", "--fsize=4096", "--"};
  RunResult result = Run({}, limited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            kBanner + " big.htm\r\n" + FailureReport("EInOutError", "E/A-Fehler 112"));
  // The tree must hold only big.htm with its old bytes: no partial rewrite and no other file left
  // behind.
  EXPECT_EQ(Snapshot(dir_.Path()), (std::map<std::string, std::string>{{"big.htm", page}}));
}

TEST_F(RunTest, AFailureInTheThirdOfFiveDocumentsStopsTheRun) {
  OSTRABEL_LINUX_BINARY_ONLY("expects the sorted order of the Linux search");
  // The folder c.htm sorts third among the five matches, between the documents that are rewritten
  // and those that must stay untouched.
  for (const char* name : {"a.htm", "b.htm", "d.htm", "e.htm"}) Put(name, "<img src=x.gif>");
  std::filesystem::create_directory(dir_ / "c.htm");
  RunResult result = Run({});
  EXPECT_EQ(result.status, 1);
  // A picture that is not found still gets its tag rewritten, with empty width and height.
  const std::string rewritten = "<IMG src=\"x.gif\" width=\"\" height=\"\" alt=\"\" border=\"0\">";
  EXPECT_EQ(Get("a.htm"), rewritten);
  EXPECT_EQ(Get("b.htm"), rewritten);
  EXPECT_EQ(Get("d.htm"), "<img src=x.gif>");
  EXPECT_EQ(Get("e.htm"), "<img src=x.gif>");
  const std::string document = "  x.gif not found\r\n" + Report("0.00");
  EXPECT_EQ(result.output, kBanner + " a.htm\r\n" + document + " b.htm\r\n" + document +
                               " c.htm\r\n" +
                               FailureReport("EInOutError", "Dateizugriff verweigert"));
}

TEST_F(RunTest, SavingKeepsWhatIsNotText) {
  OSTRABEL_LINUX_BINARY_ONLY("permission bits and a symbolic link");
  // Bytes from SUB on, permission bits and a symbolic link survive the rewrite.
  Put("sub.htm", std::string("<img src=x.gif width=1 height=1>\x1A tail\r\n", 40));
  chmod((dir_ / "sub.htm").c_str(), 0640);
  Put("target.txt", "<img src=x.gif width=1 height=1>");
  // link.htm matches the mask; the rewrite must land in target.txt through the link and leave
  // link.htm a link.
  std::filesystem::create_symlink("target.txt", dir_ / "link.htm");
  RunResult result = Run({});
  EXPECT_EQ(result.status, 0);
  const std::string tag = "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">";
  EXPECT_EQ(Get("sub.htm"), tag + "\x1A tail\r\n");
  struct stat info;
  ASSERT_EQ(stat((dir_ / "sub.htm").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.htm"));
  EXPECT_EQ(Get("target.txt"), tag);
  // The three entries are sub.htm, target.txt and link.htm.
  EXPECT_EQ(CountEntries(dir_.Path()), 3u) << "no temporary file is left";
}

TEST_F(RunTest, OutputToAFileHasTheSameBytesAsAPipe) {
  // Both runs start from the same folder: a document to rewrite, then one that fails.
  auto stage = [this] {
    Put("a.htm", "<img src=x.gif>");
    std::filesystem::create_directories(dir_ / "b.htm");
  };
  stage();
  // The mask is quoted so the shell passes it to the binary unexpanded; out.txt and status.txt do
  // not match *.htm, so the run ignores them.
  const std::string command = "cd '" + dir_.Path() + "' && " + BinaryShellCommand() +
                              " '*.htm' > '" + (dir_ / "out.txt") + "'; echo $? > '" +
                              (dir_ / "status.txt") + "'";
  // system reports the status of the last command, echo, so this holds even though the binary
  // exits 1.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string toFile = Get("out.txt");
  stage();
  const RunResult toPipe = RunOstrabel(dir_.Path(), {"*.htm"});
  // Both outputs are compared raw, before any masking.
  EXPECT_EQ(toFile, toPipe.output);
  EXPECT_EQ(Get("status.txt"), std::to_string(toPipe.status) + "\n");
  // And both are the whole report, not two equal truncations.
  EXPECT_EQ(MaskLocation(toPipe.output),
            kBanner + " a.htm\r\n  x.gif not found\r\n" + Report("0.00") + " b.htm\r\n" +
                FailureReport("EInOutError", "Dateizugriff verweigert"));
  EXPECT_EQ(toPipe.status, 1);
}

TEST_F(RunTest, AClosedOutputEndsTheRunQuietly) {
  // More output than a pipe holds, so writing must meet the closed end.
  for (int i = 0; i < 1500; ++i) Put("page" + std::to_string(i) + ".htm", "x");
  const std::string command = "cd '" + dir_.Path() + "' && { " + BinaryShellCommand() +
                              " 2> errors.txt; echo $? > status.txt; } | true";
  // The pipeline's status is that of true, so this is 0 whatever the binary does.
  ASSERT_EQ(std::system(command.c_str()), 0);
  // A failed write ends the run with status 1, not with a signal, and without a word.
  EXPECT_EQ(Get("status.txt"), "1\n");
  EXPECT_EQ(Get("errors.txt"), "");
}

}  // namespace
}  // namespace ostrabel::test
