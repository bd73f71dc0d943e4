// Documents at the edges of size: a file system that fills up while the new content is written,
// a document of 1 GB, and one with a million IMG tags.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "e2e/e2e_support.h"
#include "e2e/file_systems.h"
#include "e2e/save_support.h"

namespace ostrabel::test {
namespace {

// Runs the binary on a copy of `stage` inside a small tmpfs of its own (a private mount
// namespace, so nothing outside sees it) and copies what the file system holds afterwards to
// `after`. Status 200 means no tmpfs could be mounted here.
RunResult RunInTmpfs(const std::string& stage, const std::string& mountPoint,
                     const std::string& after, const std::string& size) {
  // Without the right to make a mount namespace (no CAP_SYS_ADMIN) unshare itself fails.
  if (std::system("unshare -m true >/dev/null 2>&1") != 0) {
    RunResult refused;
    refused.status = 200;
    return refused;
  }
  const std::string script = "mount -t tmpfs -o size=" + size +
                             " tmpfs \"$MNT\" 2>/dev/null || exit 200\n"
                             "cp -a \"$STAGE\"/. \"$MNT\"/ && cd \"$MNT\" || exit 201\n"
                             "\"$1\"\nstatus=$?\n"
                             "cp -a \"$MNT\"/. \"$AFTER\"/ || exit 202\n"
                             "exit $status\n";
  RunOptions options;
  options.prefix = {"env",
                    "MNT=" + mountPoint,
                    "STAGE=" + stage,
                    "AFTER=" + after,
                    "unshare",
                    "-m",
                    "sh",
                    "-c",
                    script,
                    "sh"};
  RunResult result = RunOstrabel(stage, {}, options);
  result.output = MaskLocation(result.output);
  return result;
}

TEST(FaultSize, ATmpfsFillingUpKeepsTheOldDocumentAndNoTemporaryFile) {
  OSTRABEL_LINUX_BINARY_ONLY("a tmpfs in a private mount namespace");
  std::string page;
  while (page.size() < 40000) page += "<img src=x.gif width=1 height=1>\r\n";
  TempDir stage, mountPoint, after;
  WriteFileBytes(stage / "big.htm", page);
  // 64 kB hold the old document but not the new one beside it.
  RunResult result = RunInTmpfs(stage.Path(), mountPoint.Path(), after.Path(), "64k");
  if (result.status == 200) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            kBanner + " big.htm\r\n" + FailureReport("EInOutError", "E/A-Fehler 112"));
  EXPECT_EQ(Snapshot(after.Path()), (std::map<std::string, std::string>{{"big.htm", page}}));

  // With room for both, the same document is rewritten there: the tmpfs itself is no obstacle.
  TempDir roomy;
  result = RunInTmpfs(stage.Path(), mountPoint.Path(), roomy.Path(), "1m");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " big.htm\r\n" + Report("0.00"));
  std::string expected;
  for (size_t i = 0; i < page.size(); i += 34) {
    expected += "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">\r\n";
  }
  EXPECT_EQ(Snapshot(roomy.Path()), (std::map<std::string, std::string>{{"big.htm", expected}}));
}

TEST(FaultSize, ADocumentOf1GBWithoutTheMemoryForItIsKeptAsItWas) {
  // A document is read in one piece, so 1 GB needs at least 1 GB of memory (measured without a
  // limit: about 2 GB at the peak, and the new content is written out in full). Under an
  // address-space limit below that, the run ends with its report and the sparse file is
  // untouched.
  OSTRABEL_LINUX_BINARY_ONLY("prlimit");
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("it reserves more address space than the limit");
  TempDir dir;
  const std::string name = dir / "huge.htm";
  WriteFileBytes(name, "");
  ASSERT_EQ(truncate(name.c_str(), int64_t{1} << 30), 0);
  struct stat before;
  ASSERT_EQ(stat(name.c_str(), &before), 0);
  RunOptions limited;
  limited.prefix = {"prlimit", "--as=800000000", "--"};
  RunResult result = RunOstrabel(dir.Path(), {}, limited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(MaskLocation(result.output),
            kBanner + " huge.htm\r\n" + FailureReport("EOutOfMemory", "Zu wenig Arbeitsspeicher"));
  struct stat now;
  ASSERT_EQ(stat(name.c_str(), &now), 0);
  EXPECT_EQ(now.st_size, int64_t{1} << 30);
  EXPECT_EQ(now.st_blocks, before.st_blocks) << "still sparse: nothing was written";
  EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

TEST(FaultSize, AMillionTagsOnOneLine) {
  const std::string tag = "<img src=x.gif width=1 height=1>";
  const std::string rewritten =
      "<IMG src=\"x.gif\" width=\"1\" height=\"1\" alt=\"\" border=\"0\">";
  std::string page, expected;
  page.reserve(tag.size() * 1000000);
  expected.reserve(rewritten.size() * 1000000);
  for (int i = 0; i < 1000000; ++i) {
    page += tag;
    expected += rewritten;
  }
  TempDir dir;
  WriteFileBytes(dir / "many.htm", page);
  RunResult result = RunOstrabel(dir.Path(), {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + " many.htm\r\n" + Report("0.00"));
  EXPECT_TRUE(ReadFileBytes(dir / "many.htm") == expected);
  EXPECT_EQ(Snapshot(dir.Path()).size(), 1u);
}

// The in-place path (a hard-linked page, another user's page, a read-only folder) never loses a
// page: where the new content cannot be written in full (a size limit, a full disk, a file
// system without fallocate), the page keeps its old content and times on both names, the
// failure is reported, and no backup or other file is left behind.
// A page of `tags` IMG tags that each grow by 42 bytes when rewritten, with its new content.
struct Page {
  std::string before, after;
};

Page GrowingPage(int tags) {
  Page page;
  for (int i = 0; i < tags; ++i) {
    const std::string text = " old text of line " + std::to_string(i) + "\r\n";
    page.before += "<img src=x.gif>" + text;
    page.after += "<IMG src=\"x.gif\" width=\"32\" height=\"16\" alt=\"\" border=\"0\">" + text;
  }
  return page;
}

struct InPlaceCase {
  const char* what;
  // Where the site lies; nothing: a folder of the machine's own disk.
  std::optional<FsKind> kind;
  // Free bytes to leave on that file system, from the old and new sizes; nothing: as it is.
  std::function<std::optional<uint64_t>(uint64_t oldSize, uint64_t newSize)> free;
  // A size limit from the old and new sizes; 0: none.
  std::function<uint64_t(uint64_t oldSize, uint64_t newSize)> sizeLimit;
  // Run as nobody, with the page root's and writable by all in a folder nobody cannot write.
  bool asOtherUser;
  // The failure's message, or empty where the page is saved.
  std::string failure;
  // Whether the free space after the run must be what it was before it.
  bool spaceGivenBack;
};

const InPlaceCase kInPlaceCases[] = {
    {"a size limit between the old and the new length", std::nullopt,
     [](uint64_t, uint64_t) { return std::nullopt; },
     [](uint64_t oldSize, uint64_t newSize) { return (oldSize + newSize) / 2; }, false,
     "E/A-Fehler 112", false},
    {"ext2 (no fallocate) with no room for a backup beside the page", FsKind::kExt2,
     [](uint64_t oldSize, uint64_t) { return oldSize / 2; },
     [](uint64_t, uint64_t) { return uint64_t{0}; }, false, "E/A-Fehler 112", true},
    {"ext2 (no fallocate) with room for the backup, not for the growth", FsKind::kExt2,
     [](uint64_t oldSize, uint64_t newSize) { return oldSize + (newSize - oldSize) / 3; },
     [](uint64_t, uint64_t) { return uint64_t{0}; }, false, "E/A-Fehler 112", true},
    {"a nearly full ext4: the reservation fails and is given back", FsKind::kExt4,
     [](uint64_t oldSize, uint64_t newSize) { return (newSize - oldSize) / 2; },
     [](uint64_t, uint64_t) { return uint64_t{0}; }, false, "E/A-Fehler 112", true},
    {"ext2 with room: saved through a backup, which is removed", FsKind::kExt2,
     [](uint64_t, uint64_t) { return std::nullopt; },
     [](uint64_t, uint64_t) { return uint64_t{0}; }, false, "", false},
    {"a read-only folder: the backup goes to TMPDIR and is removed", std::nullopt,
     [](uint64_t, uint64_t) { return std::nullopt; },
     [](uint64_t, uint64_t) { return uint64_t{0}; }, true, "", false},
};

TEST(InPlace, NoPageIsLostWhereTheNewContentCannotBeWrittenInFull) {
  OSTRABEL_LINUX_BINARY_ONLY("hard links, prlimit and loop images");
  const Page page = GrowingPage(5000);
  // The output of a save, from the same page where nothing stands in the way.
  TempDir plainRun;
  WriteFileBytes(plainRun / "x.gif", Gif(32, 16));
  WriteFileBytes(plainRun / "page.htm", page.before);
  const RunResult saved = RunBounded(plainRun.Path());
  ASSERT_EQ(ReadFileBytes(plainRun / "page.htm"), page.after);
  // Up to the report: the name line and a probe line for each tag.
  const std::string probed = saved.output.substr(0, saved.output.find("  ====="));
  for (const InPlaceCase& row : kInPlaceCases) {
    SCOPED_TRACE(row.what);
    if (row.asOtherUser && geteuid() != 0) {
      std::printf("skipped: %s: needs root to run as nobody\n", row.what);
      continue;
    }
    std::unique_ptr<MountedFs> fs;
    TempDir plain;
    std::string folder = plain.Path();
    if (row.kind) {
      fs = std::make_unique<MountedFs>(*row.kind, 16);
      if (!fs->Refusal().empty()) {
        std::printf("skipped: %s: %s\n", row.what, fs->Refusal().c_str());
        continue;
      }
      folder = fs->Path();
    }
    TempDir temporary;
    chmod(temporary.Path().c_str(), 01777);
    chmod(folder.c_str(), 0755);
    WriteFileBytes(folder + "/x.gif", Gif(32, 16));
    WriteFileBytes(folder + "/page.htm", page.before);
    ASSERT_EQ(link((folder + "/page.htm").c_str(), (folder + "/other.link").c_str()), 0);
    if (row.asOtherUser) {
      chmod((folder + "/page.htm").c_str(), 0666);
      chmod(folder.c_str(), 0555);
    }
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/page.htm").c_str(), old, 0), 0);
    if (fs) {
      const std::optional<uint64_t> free = row.free(page.before.size(), page.after.size());
      if (free && !fs->FillUntilFree(*free)) {
        ADD_FAILURE() << "could not fill " << FsName(*row.kind) << " to " << *free;
        continue;
      }
    }
    const uint64_t freeBefore = fs ? fs->FreeBytes() : 0;
    const auto entriesBefore = Snapshot(folder);

    RunOptions options;
    options.prefix = {"env", "TMPDIR=" + temporary.Path()};
    if (const uint64_t limit = row.sizeLimit(page.before.size(), page.after.size())) {
      options.prefix.insert(options.prefix.end(),
                            {"prlimit", "--fsize=" + std::to_string(limit), "--"});
    }
    if (row.asOtherUser) {
      options.prefix.insert(options.prefix.end(),
                            {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    }
    RunResult result = RunOstrabel(folder, {}, options);
    result.output = MaskLocation(result.output);
    chmod(folder.c_str(), 0755);

    const std::string expected = row.failure.empty() ? page.after : page.before;
    EXPECT_EQ(ReadFileBytes(folder + "/page.htm") == expected, true)
        << "page.htm is neither as expected: " << ReadFileBytes(folder + "/page.htm").size()
        << " bytes, expected " << expected.size();
    EXPECT_EQ(LinkStat(folder + "/page.htm").st_ino, LinkStat(folder + "/other.link").st_ino);
    if (row.failure.empty()) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.output, saved.output);
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.output, probed + FailureReport("EInOutError", row.failure));
      // The page looks as it did: its modification time too.
      EXPECT_EQ(LinkStat(folder + "/page.htm").st_mtim.tv_sec, 1000000000);
    }
    // Nothing left: no backup, no temporary file, beside the page or in TMPDIR.
    for (const auto& [name, bytes] : Snapshot(folder)) {
      if (entriesBefore.count(name) == 0) ADD_FAILURE() << "left behind: " << name;
    }
    EXPECT_EQ(CountEntries(temporary.Path()), 0u) << "left in TMPDIR";
    if (row.spaceGivenBack) {
      fs->Sync();
      // Within a few blocks of what was free before the run.
      EXPECT_LE(freeBefore, fs->FreeBytes() + 16384) << "the reservation was not given back";
    }
  }
}

// Any size is a report, never a signal: a page the run cannot hold in memory, however large it
// claims to be, ends the run with the banner, its name line and EOutOfMemory, status 1, and the
// page as it was.
struct SizeCase {
  const char* what;
  int64_t bytes;
};

const SizeCase kSizeCases[] = {
    {"16 TiB", int64_t{1} << 44},
    {"2^62 bytes", int64_t{1} << 62},
    {"8 EiB less one byte, the largest a file can claim", INT64_MAX},
};

TEST(SizeReport, ASparsePageOfAnySizeGivesTheOutOfMemoryReport) {
  OSTRABEL_WITHOUT_ADDRESS_SANITIZER_ONLY("the sanitizer reports the allocation itself");
  // tmpfs takes sparse files of any length a file offset can give.
  struct statfs info {};
  if (statfs("/dev/shm", &info) != 0 || info.f_type != 0x01021994) {
    GTEST_SKIP() << "no tmpfs at /dev/shm";
  }
  for (const SizeCase& row : kSizeCases) {
    SCOPED_TRACE(row.what);
    std::string folder = "/dev/shm/ostrabel-size-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string page = folder + "/huge.htm";
    const int handle = open(page.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(handle, 0);
    const int truncated = ftruncate(handle, row.bytes);
    close(handle);
    if (truncated != 0) {
      std::printf("skipped: %s: ftruncate: %s\n", row.what, std::strerror(errno));
      std::filesystem::remove_all(folder);
      continue;
    }
    const RunResult result = RunBounded(folder);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, kBanner + " huge.htm\r\n" +
                                 FailureReport("EOutOfMemory", "Zu wenig Arbeitsspeicher"));
    struct stat after {};
    stat(page.c_str(), &after);
    EXPECT_EQ(after.st_size, row.bytes);
    EXPECT_EQ(after.st_blocks, 0);
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
}  // namespace ostrabel::test
