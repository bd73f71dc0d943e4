// The system's file system behind the run's interface, on a real folder.
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.h"

namespace ostrabel {
namespace {

using test::ChangeDirectory;
using test::TempDir;
using test::WriteFileBytes;

// Identify finds regular files by their exact name only: a folder, an empty name and a name
// differing only in case are all expected to find nothing.
TEST(SystemFileSystem, ExistenceTestTakesNamesLiterally) {
  TempDir dir;
  ChangeDirectory cd(dir.Path());
  WriteFileBytes("real.gif", "GIF89a");
  ASSERT_EQ(mkdir("folder.gif", 0755), 0);
  const auto files = MakeSystemFileSystem();
  EXPECT_TRUE(files->Identify("real.gif"));
  EXPECT_FALSE(files->Identify("folder.gif"));
  EXPECT_FALSE(files->Identify(""));
  EXPECT_FALSE(files->Identify("REAL.GIF"));
  // A NUL byte must not let a name stand for a shorter one.
  EXPECT_FALSE(files->Identify(std::string("real.gif\0.txt", 13)));
}

// Identify follows links and tells files apart by more than their bytes; folders, pipes, missing
// and empty names give no identity.
TEST(SystemFileSystem, IdentityTellsFilesAndTheirChangesApart) {
  TempDir dir;
  ChangeDirectory cd(dir.Path());
  WriteFileBytes("a.gif", "GIF89a");
  WriteFileBytes("b.gif", "GIF89a");
  ASSERT_EQ(mkdir("folder.gif", 0755), 0);
  ASSERT_EQ(mkfifo("pipe.gif", 0644), 0);
  ASSERT_EQ(symlink("a.gif", "link.gif"), 0);
  const auto files = MakeSystemFileSystem();
  const std::optional<FileIdentity> a = files->Identify("a.gif");
  ASSERT_TRUE(a);
  // GIF89a is six bytes.
  EXPECT_EQ(a->Bytes, 6);
  EXPECT_EQ(files->Identify("link.gif"), a);  // the link is followed
  EXPECT_NE(files->Identify("b.gif"), a);     // same bytes, another file
  for (const char* none : {"folder.gif", "pipe.gif", "gone.gif", ""}) {
    EXPECT_EQ(files->Identify(none), std::nullopt) << none;
  }
  // Seven bytes now, so the identity read before no longer matches.
  WriteFileBytes("a.gif", "GIF89a!");
  const std::optional<FileIdentity> longer = files->Identify("a.gif");
  ASSERT_TRUE(longer);
  EXPECT_NE(longer, a);
  // Same length, only the times moved on.
  const struct timespec times[2] = {{1, 5}, {1, 5}};
  // Sets both the access and the modification time to 1 s and 5 ns.
  ASSERT_EQ(utimensat(AT_FDCWD, "a.gif", times, 0), 0);
  const std::optional<FileIdentity> touched = files->Identify("a.gif");
  ASSERT_TRUE(touched);
  // One second and five nanoseconds make 1000000005 ns.
  EXPECT_EQ(touched->ModifiedNs, 1000000005);
  EXPECT_NE(touched, longer);
}

// Names compare upper-cased, so _x comes after Sub, since '_' sorts above the capitals, and
// INDEX.HTML falls between about.htm and news.html; the dot entries are listed too.
TEST(SystemFileSystem, FolderIsListedWholeInUpperCasedOrder) {
  TempDir dir;
  ChangeDirectory cd(dir.Path());
  for (const char* name : {"news.html", "INDEX.HTML", "about.htm", ".hidden", "_x"}) {
    WriteFileBytes(name, "");
  }
  ASSERT_EQ(mkdir("Sub", 0755), 0);
  std::vector<std::string> names;
  for (const FolderEntry& entry : MakeSystemFileSystem()->ListFolder()) {
    names.push_back(entry.Name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", ".hidden", "about.htm", "INDEX.HTML",
                                             "news.html", "Sub", "_x"}));
}

// Only '/' splits: a backslash stays in the pattern, a leading slash keeps "/" as the folder, a
// trailing one leaves the pattern empty, and no slash leaves the folder empty.
TEST(SystemFileSystem, MaskSplitsAtTheLastSlash) {
  const auto files = MakeSystemFileSystem();
  struct Case {
    const char* mask;
    const char* folder;
    const char* pattern;
  } cases[] = {
      {"*.htm?", "", "*.htm?"},     {"site/*.html", "site", "*.html"},
      {"/*.htm", "/", "*.htm"},     {"/tmp/a/b.htm", "/tmp/a", "b.htm"},
      {"a\\b.htm", "", "a\\b.htm"}, {"site/", "site", ""},
  };
  for (const auto& c : cases) {
    const MaskParts path = files->SplitMask(c.mask);
    EXPECT_EQ(path.Folder, c.folder) << c.mask;
    EXPECT_EQ(path.Pattern, c.pattern) << c.mask;
  }
}

}  // namespace
}  // namespace ostrabel
