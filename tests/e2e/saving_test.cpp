// What saving keeps of a document beyond its content: its owner and group, and a symbolic link
// that leads into another folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

// Both the test's document and the rewrite end in CRLF, and the rewrite must keep it.
const std::string kPage = "<img src=x.gif width=1 height=1>\r\n";
const std::string kRewritten =
    "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">\r\n";

TEST(Saving, ARewrittenDocumentKeepsItsOwnerAndGroup) {
  OSTRABEL_LINUX_BINARY_ONLY("owners and groups of Linux files");
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the document another owner";
  TempDir dir;
  WriteFileBytes(dir / "theirs.htm", kPage);
  // Owner and group 65534 rather than root's, so the checks below show the save kept them instead
  // of giving the document to the test's own user.
  ASSERT_EQ(chown((dir / "theirs.htm").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod((dir / "theirs.htm").c_str(), 0664), 0);
  RunResult result = RunOstrabel(dir.Path(), {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " theirs.htm\r\n" + Report("0.00"));
  EXPECT_EQ(ReadFileBytes(dir / "theirs.htm"), kRewritten);
  struct stat info;
  // stat follows symbolic links, but theirs.htm is a plain file here.
  ASSERT_EQ(stat((dir / "theirs.htm").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  // A single entry shows the save left no other file beside the document.
  EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

TEST(Saving, ALinkIntoAnotherFolderStaysALinkAndItsTargetIsRewritten) {
  OSTRABEL_LINUX_BINARY_ONLY("symbolic links");
  TempDir dir;
  // Two sibling folders, so that each link leads out of site, the folder the run works in.
  std::filesystem::create_directory(dir / "site");
  std::filesystem::create_directory(dir / "elsewhere");
  WriteFileBytes(dir / "elsewhere/target.txt", kPage);
  // The target is resolved relative to site/, the folder the link lives in.
  std::filesystem::create_symlink("../elsewhere/target.txt", dir / "site/relative.htm");
  WriteFileBytes(dir / "elsewhere/absolute.txt", kPage);
  std::filesystem::create_symlink(dir / "elsewhere/absolute.txt", dir / "site/absolute.htm");
  RunResult result = RunOstrabel(dir / "site", {});
  EXPECT_EQ(result.status, 0);
  // The output lists absolute.htm before relative.htm.
  EXPECT_EQ(result.output,
            kBanner + " absolute.htm\r\n" + Report("0.00") + " relative.htm\r\n" + Report("0.00"));
  for (const char* link : {"site/relative.htm", "site/absolute.htm"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(dir / link)) << link;
  }
  // An unchanged link text shows the link itself was not replaced by a file.
  EXPECT_EQ(std::filesystem::read_symlink(dir / "site/relative.htm"), "../elsewhere/target.txt");
  EXPECT_EQ(ReadFileBytes(dir / "elsewhere/target.txt"), kRewritten);
  EXPECT_EQ(ReadFileBytes(dir / "elsewhere/absolute.txt"), kRewritten);
  // No temporary file is left in either folder.
  EXPECT_EQ(StrayFiles(dir / "site", {"relative.htm", "absolute.htm"}), std::vector<std::string>{});
  // Neither folder may hold anything beyond the names given.
  EXPECT_EQ(StrayFiles(dir / "elsewhere", {"target.txt", "absolute.txt"}),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace ostrabel::test
