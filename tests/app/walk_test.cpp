// The walk over folders, over a file system held in memory: the order of entries and folders,
// the paths it shows, hidden folders, what it keeps when its budget for names is small, and a
// folder it cannot enter.
#include "app/walk.h"

#include <gtest/gtest.h>

#include "common/error_codes.h"
#include "common/errors.h"
#include "support/memory_file_system.h"

namespace ostrabel {
namespace {

using test::MemoryFileSystem;

// A site: pages at the top, in two folders (one with a folder of its own), and a hidden folder.
void MakeSite(MemoryFileSystem& files) {
  files.AddFile("a.htm", "");
  files.AddFolder("b");
  files.AddFile("b/one.htm", "");
  files.AddFolder("b/deep");
  files.AddFile("b/deep/two.htm", "");
  files.AddFile("c.htm", "");
  files.AddFolder("d");
  files.AddFile("d/three.htm", "");
  files.AddFolder(".git");
  files.AddFile(".git/hidden.htm", "");
}

std::vector<std::string> Walked(MemoryFileSystem& files, bool withSubfolders,
                                size_t budget = kPendingNamesBudget) {
  std::vector<std::string> seen;
  WalkFolders(
      files, withSubfolders,
      [&seen](const FolderEntry& entry, const std::string& shownFolder) {
        seen.push_back(shownFolder + entry.Name + (entry.IsFolder ? "/" : ""));
      },
      budget);
  return seen;
}

TEST(Walk, EachFolderItsEntriesThenItsSubfoldersDepthFirst) {
  MemoryFileSystem files;
  MakeSite(files);
  // Without subfolders every entry is offered, folders too.
  EXPECT_EQ(Walked(files, false),
            (std::vector<std::string>{".git/", "a.htm", "b/", "c.htm", "d/"}));
  // With them, folders are walked instead (hidden ones not), and the walk ends where it began.
  EXPECT_EQ(Walked(files, true), (std::vector<std::string>{"a.htm", "c.htm", "b/one.htm",
                                                           "b/deep/two.htm", "d/three.htm"}));
  EXPECT_EQ(files.listed, (std::vector<std::string>{"", "", "b", "b/deep", "d"}));
}

// With a budget too small for any name, each level lets go of its list and lists its folder
// again for the next one: the same walk, more listings, memory for the path only.
TEST(Walk, ABudgetTooSmallForTheNamesGivesTheSameWalk) {
  MemoryFileSystem files;
  MakeSite(files);
  for (const char* name : {"e", "f", "g"}) {
    files.AddFolder(name);
    files.AddFile(std::string(name) + "/page.htm", "");
  }
  const std::vector<std::string> roomy = Walked(files, true);
  files.listed.clear();
  EXPECT_EQ(Walked(files, true, 1), roomy);
  // The top folder listed once to begin with and once more for each subfolder after the first.
  EXPECT_EQ(std::count(files.listed.begin(), files.listed.end(), ""), 5);
}

TEST(Walk, AFolderThatCannotBeEnteredEndsTheWalkAfterWhatWasDone) {
  MemoryFileSystem files;
  MakeSite(files);
  std::vector<std::string> seen;
  try {
    WalkFolders(files, true, [&](const FolderEntry& entry, const std::string& shownFolder) {
      seen.push_back(shownFolder + entry.Name);
      // Another process takes the next folder away once the walk has listed it.
      if (entry.Name == "c.htm") files.Remove("b");
    });
    FAIL() << "the walk went past a folder it could not enter";
  } catch (const EInOutError& failure) {
    EXPECT_EQ(failure.Code(), kPathNotFound);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a.htm", "c.htm"}));
}

}  // namespace
}  // namespace ostrabel
