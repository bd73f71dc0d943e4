// Command lines as a Unix user types them: several names, dash options, the check mode, and the
// names a shell, find or xargs hand over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

// The page body before a run, and after it: the same tag completed with the 4 by 3 sizes of
// pic.gif, quoted and in the order the run writes them.
const std::string kUnchangedTag = "<img src=pic.gif>";
const std::string kDoneTag = "<IMG src=\"pic.gif\" width=\"4\" height=\"3\" alt=\"\" border=\"0\">";

class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.htm", "b.htm", "c.html", "-dash.htm", "sub/d.htm"}) {
      Put(name, "<p>" + kUnchangedTag + "</p>\n");
    }
    Put("pic.gif", Gif(4, 3, 100));
    Put("sub/pic.gif", Gif(4, 3, 100));
  }
  // The parent folders are made first, so nested names such as "sub/d.htm" can be written.
  void Put(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
    WriteFileBytes(dir_ / name, bytes);
  }
  // The pages whose tag was completed, by name, joined by '|' in name order.
  std::string Rewritten() {
    std::string names;
    for (const auto& [name, bytes] : Snapshot(dir_.Path())) {
      // A page counts only when it holds the whole completed tag; a page rewritten some other way
      // counts as unchanged.
      if (bytes.find(kDoneTag) == std::string::npos) continue;
      if (!names.empty()) names += '|';
      names += name;
    }
    return names;
  }
  TempDir dir_;
};

// The rows cover several cases. Repeated names, and names differing in case or by "./", are worked
// on once. With -s, a bare name finds the page in a subfolder and shows its path. The check mode
// (-n, /n) exits 3 and writes nothing while pages need work. An unknown option exits 2 before any
// page is touched, even pages named earlier. A help option anywhere prints the syntax and exits 0.
// "--" alone works on every page.
TEST_F(CommandLineTest, TableOfCommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* shown;      // the document name lines, in order (none for the help text)
    const char* rewritten;  // the pages changed on disk, by name
    const char* firstLine;  // the first line after the banner's empty line, where it matters
  } cases[] = {
      {{"c.html", "a.htm"}, 0, "c.html|a.htm", "a.htm|c.html", " c.html"},
      {{"a.htm", "A.HTM", "a.htm", "./a.htm"}, 0, "a.htm", "a.htm", " a.htm"},
      {{"b.htm", "*.htm?"},
       0,
       "b.htm|-dash.htm|a.htm|c.html",
       "-dash.htm|a.htm|b.htm|c.html",
       nullptr},
      {{"missing.htm", "b.htm"}, 0, "b.htm", "b.htm", " b.htm"},
      {{"sub/d.htm", "a.htm"}, 0, "d.htm|a.htm", "a.htm|sub/d.htm", " d.htm"},
      {{"-s", "d.htm", "a.htm"}, 0, "sub/d.htm|a.htm", "a.htm|sub/d.htm", " sub/d.htm"},
      {{"--", "-dash.htm"}, 0, "-dash.htm", "-dash.htm", " -dash.htm"},
      {{"-rn", "a.htm", "b.htm"}, 3, "a.htm|b.htm", "", " a.htm"},
      {{"/n", "*.html"}, 3, "c.html", "", " c.html"},
      {{"-n", "nothing.htm"}, 0, "", "", nullptr},
      {{"-dash.htm"}, 2, "", "", "Unknown option -dash.htm (ostrabel --help lists the options)"},
      {{"a.htm", "-x", "b.htm"},
       2,
       "",
       "",
       "Unknown option -x (ostrabel --help lists the options)"},
      {{"--recursive"},
       2,
       "",
       "",
       "Unknown option --recursive (ostrabel --help lists the options)"},
      {{"a.htm", "-h"}, 0, nullptr, "", ""},
      {{"--help", "-x"}, 0, nullptr, "", ""},
      {{"--"}, 0, "-dash.htm|a.htm|b.htm|c.html", "-dash.htm|a.htm|b.htm|c.html", nullptr},
  };
  // Every page is reset before each row, so no row depends on what an earlier row wrote; the
  // pictures are left alone.
  for (const auto& c : cases) {
    const std::string where = testing::PrintToString(c.arguments);
    for (const auto& [name, bytes] : Snapshot(dir_.Path())) {
      if (name.ends_with("htm") || name.ends_with("html"))
        Put(name, "<p>" + kUnchangedTag + "</p>\n");
    }
    const RunResult result = RunBounded(dir_.Path(), c.arguments);
    EXPECT_EQ(result.status, c.status) << where;
    // Every run, including errors and help, begins with the banner.
    EXPECT_EQ(result.output.substr(0, kBanner.size()), kBanner) << where;
    if (c.shown != nullptr) {
      EXPECT_EQ(DocumentNamesShown(result.output), c.shown) << where << "\n" << result.output;
    } else {
      // Help rows show no page names, so the syntax line is looked for instead.
      EXPECT_NE(result.output.find("\r\n syntax: Ostrabel [filemask] [/r] [/a] [/?]\r\n"),
                std::string::npos)
          << where;
    }
    EXPECT_EQ(Rewritten(), c.rewritten) << where;
    if (c.firstLine != nullptr) {
      // The first line is the text from the banner's end to the next CRLF, for example " c.html",
      // a page name with its leading space.
      const size_t end = result.output.find("\r\n", kBanner.size());
      EXPECT_EQ(result.output.substr(kBanner.size(), end - kBanner.size()), c.firstLine) << where;
    }
  }
}

// --version prints the banner without its final two characters and stops there, so the page named
// after it stays untouched.
TEST_F(CommandLineTest, VersionIsTheBannerLineAlone) {
  const RunResult result = RunBounded(dir_.Path(), {"--version", "a.htm"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner.substr(0, kBanner.size() - 2));
  EXPECT_EQ(Rewritten(), "");
}

// A check on fresh pages exits 3 and writes nothing. After a plain run over every page, the same
// check exits 0 and prints no line with "  - ".
TEST_F(CommandLineTest, ACheckPassesOnceTheRunHasDoneItsWork) {
  EXPECT_EQ(RunBounded(dir_.Path(), {"-n"}).status, 3);
  EXPECT_EQ(Rewritten(), "");
  EXPECT_EQ(RunBounded(dir_.Path(), {}).status, 0);
  const RunResult check = RunBounded(dir_.Path(), {"-n", "a.htm", "b.htm", "c.html"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.output.find("  - "), std::string::npos) << check.output;
}

// A hard link gives a.htm a second name. Naming both, and a.htm twice, shows the page once. The
// link sees the completed tag and the inode stays the same, so the file was rewritten in place and
// not replaced.
TEST_F(CommandLineTest, AFileUnderTwoNamesIsWorkedOnOnce) {
  OSTRABEL_LINUX_BINARY_ONLY("hard links made with link()");
  ASSERT_EQ(link((dir_ / "a.htm").c_str(), (dir_ / "linked.htm").c_str()), 0);
  struct stat before;
  ASSERT_EQ(stat((dir_ / "a.htm").c_str(), &before), 0);
  const RunResult result = RunBounded(dir_.Path(), {"a.htm", "linked.htm", "a.htm"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(DocumentNamesShown(result.output), "a.htm");
  EXPECT_EQ(ReadFileBytes(dir_ / "linked.htm"), "<p>" + kDoneTag + "</p>\n");
  struct stat after;
  ASSERT_EQ(stat((dir_ / "a.htm").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "a hard-linked page is rewritten in place";
}

// Names as find, xargs and a shell hand them over: every page named is done, none twice.
TEST_F(CommandLineTest, FindExecOverATreeRewritesEveryPageItNames) {
  OSTRABEL_LINUX_BINARY_ONLY("find and a POSIX shell");
  const std::string site = dir_ / "site";
  int pages = 0;
  // Five folders of five pages each, each folder with its own 7 by 5 q.gif. A 26th page has a
  // newline and a byte that is not valid UTF-8 in its name.
  for (const char* folder : {"", "x/", "x/y/", "x/y/z/", "w/"}) {
    for (int i = 0; i < 5; ++i) {
      Put("site/" + std::string(folder) + "p" + std::to_string(i) + ".html", "<img src=q.gif>\n");
      ++pages;
    }
    Put("site/" + std::string(folder) + "q.gif", Gif(7, 5, 50));
  }
  Put("site/x/y/odd\nname\xFF.html", "<img src=q.gif>\n");
  Put("site/x/y/q.gif", Gif(7, 5, 50));
  ++pages;
  // find with "-exec ... {} +" hands over many names per run and exits nonzero if any run fails;
  // echo prints that status through the pipe.
  const std::string command = "cd '" + site + "' && find . -name '*.html' -exec " +
                              BinaryShellCommand() + " {} + >/dev/null; echo $?";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char status[16] = {};
  ASSERT_NE(fgets(status, sizeof status, pipe), nullptr);
  pclose(pipe);
  EXPECT_STREQ(status, "0\n");
  // Each .html file found must show the measured sizes, and the count must equal the pages made,
  // so none is missed.
  int done = 0;
  for (const auto& [name, bytes] : Snapshot(site)) {
    if (!name.ends_with(".html")) continue;
    EXPECT_NE(bytes.find("width=\"7\" height=\"5\""), std::string::npos) << name << ": " << bytes;
    ++done;
  }
  EXPECT_EQ(done, pages);
}

// Twenty thousand pages are each named twice through xargs. The script prints how many output
// lines begin with " page" and exits with the status taken from PIPESTATUS.
TEST_F(CommandLineTest, TwentyThousandNamesThroughXargsAreAllDone) {
  OSTRABEL_LINUX_BINARY_ONLY("xargs and a POSIX shell");
  constexpr int kPages = 20000;
  const std::string site = dir_ / "many";
  std::filesystem::create_directories(site);
  for (int i = 0; i < kPages; ++i) {
    WriteFileBytes(site + "/page" + std::to_string(i) + ".htm", kUnchangedTag);
  }
  WriteFileBytes(site + "/pic.gif", Gif(4, 3, 100));
  // Twice each: the second naming of a page finds it done.
  const std::string script = dir_ / "names.sh";
  WriteFileBytes(script, "cd \"$1\" && { ls | grep htm; ls | grep htm; } | timeout 120 xargs " +
                             BinaryShellCommand() + " | grep -c '^ page'; exit ${PIPESTATUS[0]}\n");
  FILE* pipe = popen(("bash '" + script + "' '" + site + "'; echo $?").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char count[32] = {};
  char status[16] = {};
  ASSERT_NE(fgets(count, sizeof count, pipe), nullptr);
  ASSERT_NE(fgets(status, sizeof status, pipe), nullptr);
  pclose(pipe);
  EXPECT_STREQ(status, "0\n");
  int done = 0;
  // Each page must now hold exactly the completed tag and nothing else.
  for (int i = 0; i < kPages; ++i) {
    done += ReadFileBytes(site + "/page" + std::to_string(i) + ".htm") == kDoneTag;
  }
  EXPECT_EQ(done, kPages);
  // xargs splits the list into runs; a page may meet itself again only in a later run.
  EXPECT_GE(std::atoi(count), kPages);
  // Each page is named twice, so the count can reach at most twice the pages.
  EXPECT_LE(std::atoi(count), 2 * kPages);
}

// What bash offers after "ostrabel" and the words so far, sorted, joined by '|'.
std::string Completions(const std::string& folder, const std::string& words) {
  // The script goes in the folder above, so listing the folder never offers it.
  const std::string script = folder + "/../complete.sh";
  // The script sources the completion file and sets COMP_WORDS from the words, with COMP_CWORD
  // pointing at the last word. It then calls _ostrabel and prints COMPREPLY sorted, one per line,
  // joined by '|'.
  WriteFileBytes(script, "cd \"$1\" && source '" OSTRABEL_SOURCE_DIR
                         "/completion/ostrabel' && eval \"COMP_WORDS=(ostrabel $2)\" && "
                         "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _ostrabel && "
                         "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | paste -sd '|'\n");
  const std::string command = "bash '" + script + "' '" + folder + "' '" + words + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string offered;
  char line[4096];
  while (pipe != nullptr && fgets(line, sizeof line, pipe) != nullptr) offered += line;
  if (pipe != nullptr) pclose(pipe);
  // paste ends its line with a newline, which is dropped before comparing.
  if (!offered.empty() && offered.back() == '\n') offered.pop_back();
  return offered;
}

// An empty word offers .htm and .html pages in any case, plus folders, but not c.txt or e.htm.bak.
// A dash offers the options, and after "--" a dash word completes to a page name.
TEST(Completion, OptionsThenPagesAndFolders) {
  OSTRABEL_LINUX_BINARY_ONLY("bash completion");
  TempDir dir;
  std::filesystem::create_directories(dir / "site/sub");
  for (const char* name : {"a.htm", "B.HTML", "c.txt", "-d.html", "e.htm.bak"}) {
    WriteFileBytes(dir / ("site/" + std::string(name)), "");
  }
  WriteFileBytes(dir / "site/sub/f.htm", "");
  const std::string site = dir / "site";
  struct Case {
    const char* words;
    const char* offered;
  } cases[] = {
      {"\"\"", "-d.html|B.HTML|a.htm|sub"},
      {"a", "a.htm"},
      {"-", "--|--help|--version|-a|-h|-n|-r|-s"},
      {"--v", "--version"},
      {"-n -- -", "-d.html"},
      {"sub/", "sub/f.htm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Completions(site, c.words), c.offered) << c.words;
  }
}

}  // namespace
}  // namespace ostrabel::test
