// Whole sites (/s) and a look before writing (/n), end to end on a site of nested folders: a
// hidden folder, a symbolic link to a folder, a folder whose name matches the mask, and
// pictures named relative to each level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

using Files = std::map<std::string, std::string>;

// The site's pages as they are before any run.
const Files kPages = {
    {"index.html", "<img src=\"images/a.gif\">\r\n"},
    {"archive.htm/page.htm", "<img src=\"../images/a.gif\">\r\n"},
    {"docs/guide.htm",
     "<img src=\"../images/a.gif\" width=5 height=5><img src=\"pics/b.gif\">\r\n"},
    {"docs/install/index.html", "<img src=\"../../images/a.gif\" alt=\"\">\r\n"},
    {".git/x.html", "<img src=a.gif>\r\n"},
};

class SiteOptions : public testing::Test {
 protected:
  void SetUp() override {
    OSTRABEL_LINUX_BINARY_ONLY("a symbolic link to a folder and the Linux search order");
    for (const auto& [name, bytes] : kPages) Put(name, bytes);
    Put("images/a.gif", Gif(32, 16, 600));
    Put("docs/pics/b.gif", Gif(8, 4, 100));
    std::filesystem::create_directory_symlink("docs", dir_ / "linked");
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
    WriteFileBytes(dir_ / name, bytes);
  }
  Files Pages() {
    Files pages;
    for (const auto& [name, bytes] : kPages) pages[name] = ReadFileBytes(dir_ / name);
    return pages;
  }
  RunResult Run(const std::vector<std::string>& arguments) {
    RunResult result = RunOstrabel(dir_.Path(), arguments);
    EXPECT_EQ(result.status, 0) << result.output;
    return result;
  }
  TempDir dir_;
};

std::string Tag(const std::string& src, const std::string& size, const std::string& alt = "") {
  return "<IMG src=\"" + src + "\" " + size + " alt=\"" + alt + "\" border=\"0\">";
}
const std::string kA = "width=\"32\" height=\"16\"";
const std::string kB = "width=\"8\" height=\"4\"";
const std::string kGiven = "width=\"5\" height=\"5\"";

// The pages after a run that fills every missing size; `alt` fills the alt texts too.
Files Finished(bool alt, bool retagAll) {
  return {
      {"index.html", Tag("images/a.gif", kA, alt ? "a" : "") + "\r\n"},
      {"archive.htm/page.htm", Tag("../images/a.gif", kA, alt ? "a" : "") + "\r\n"},
      {"docs/guide.htm", Tag("../images/a.gif", retagAll ? kA : kGiven, alt ? "a" : "") +
                             Tag("pics/b.gif", kB, alt ? "b" : "") + "\r\n"},
      {"docs/install/index.html", Tag("../../images/a.gif", kA, alt ? "a" : "") + "\r\n"},
      {".git/x.html", kPages.at(".git/x.html")},
  };
}

// What /s prints for the site; `changes` adds the /n lines, `retagAll` the probe of a given size.
std::string WholeSite(bool changes, bool retagAll) {
  auto change = [&](const std::string& before, const std::string& after) {
    return changes ? "  - " + before + "\r\n  + " + after + "\r\n" : std::string();
  };
  return kBanner +  //
         " index.html\r\n  images/a.gif (32 x 16)\r\n" +
         change("<img src=\"images/a.gif\">", Tag("images/a.gif", kA)) + Report("0.59") +
         " archive.htm/page.htm\r\n  ../images/a.gif (32 x 16)\r\n" +
         change("<img src=\"../images/a.gif\">", Tag("../images/a.gif", kA)) + Report("0.59") +
         " docs/guide.htm\r\n" + (retagAll ? "  ../images/a.gif (32 x 16)\r\n" : "") +
         "  pics/b.gif (8 x 4)\r\n" +
         change("<img src=\"../images/a.gif\" width=5 height=5>",
                Tag("../images/a.gif", retagAll ? kA : kGiven)) +
         change("<img src=\"pics/b.gif\">", Tag("pics/b.gif", kB)) +
         // 600 + 100 bytes: 0.68359375 kB.
         Report("0.68") +  //
         " docs/install/index.html\r\n  ../../images/a.gif (32 x 16)\r\n" +
         change("<img src=\"../../images/a.gif\" alt=\"\">", Tag("../../images/a.gif", kA)) +
         Report("0.59");
}

TEST_F(SiteOptions, SubfoldersDepthFirstEachPageInItsOwnFolder) {
  EXPECT_EQ(Run({"/s"}).output, WholeSite(false, false));
  EXPECT_EQ(Pages(), Finished(false, false));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "linked"));
}

TEST_F(SiteOptions, SubfoldersWithRetagAllAndAltFromName) {
  EXPECT_EQ(Run({"/S", "/r"}).output, WholeSite(false, true));
  EXPECT_EQ(Pages(), Finished(false, true));
}

TEST_F(SiteOptions, AltFromNameInEveryFolder) {
  EXPECT_EQ(Run({"/a", "/s"}).output, WholeSite(false, false));
  EXPECT_EQ(Pages(), Finished(true, false));
}

TEST_F(SiteOptions, ShowOnlyWritesNothing) {
  EXPECT_EQ(Run({"/n", "*.html"}).output,
            kBanner +
                " index.html\r\n  images/a.gif (32 x 16)\r\n  - <img src=\"images/a.gif\">\r\n" +
                "  + " + Tag("images/a.gif", kA) + "\r\n" + Report("0.59"));
  EXPECT_EQ(Pages(), kPages);
}

TEST_F(SiteOptions, ShowOnlyWithSubfoldersThenAPlainRunWritesWhatWasShown) {
  const std::string shown = Run({"/s", "/N"}).output;
  EXPECT_EQ(shown, WholeSite(true, false));
  EXPECT_EQ(Pages(), kPages);
  // Apply each "-" line's replacement by its "+" line to the page it was shown for.
  Files predicted = kPages;
  std::string page;
  size_t at = 0;
  while (at < shown.size()) {
    const size_t end = shown.find("\r\n", at);
    const std::string line = shown.substr(at, end - at);
    at = end + 2;
    if (line.size() > 1 && line[0] == ' ' && line[1] != ' ') page = line.substr(1);
    if (line.starts_with("  - ")) {
      const std::string before = line.substr(4);
      const size_t next = shown.find("\r\n", at);
      const std::string after = shown.substr(at + 4, next - at - 4);
      at = next + 2;
      std::string& bytes = predicted.at(page);
      bytes.replace(bytes.find(before), before.size(), after);
    }
  }
  Run({"/s"});
  EXPECT_EQ(Pages(), predicted);
  EXPECT_EQ(predicted, Finished(false, false));
}

TEST_F(SiteOptions, ShowOnlyWithRetagAllAndAltFromName) {
  EXPECT_EQ(Run({"/n", "/r", "/a", "*.html"}).output,
            kBanner +
                " index.html\r\n  images/a.gif (32 x 16)\r\n  - <img src=\"images/a.gif\">\r\n" +
                "  + " + Tag("images/a.gif", kA, "a") + "\r\n" + Report("0.59"));
  EXPECT_EQ(Pages(), kPages);
}

TEST_F(SiteOptions, WithoutSubfoldersAMatchingFolderStillEndsTheRun) {
  const RunResult result = RunOstrabel(dir_.Path(), {"*.htm"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(MaskLocation(result.output),
            kBanner + " archive.htm\r\n" + FailureReport("EInOutError", "Dateizugriff verweigert"));
}

}  // namespace
}  // namespace ostrabel::test
