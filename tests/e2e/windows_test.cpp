// What only the Windows build shows, run under Wine: the command line split from its raw text,
// share modes held by another Windows process, file attributes, the search order the system
// gives, and the failure report's Windows details. Skipped unless OSTRABEL_TEST_BINARY names
// ostrabel.exe; a helper program, ostrabel-test-helper.exe beside it, plays the other process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "e2e/e2e_support.h"

namespace ostrabel::test {
namespace {

std::string Quoted(const std::string& word) {
  return "'" + word + "'";
}

// The command words before the binary (e.g. wine64), quoted for a shell.
std::string Runner() {
  std::vector<std::string> words = BinaryCommand();
  words.pop_back();
  std::string runner;
  for (const std::string& word : words) runner += Quoted(word) + " ";
  return runner;
}

std::string HelperCommand() {
  const std::string binary = BinaryPath();
  return Runner() + Quoted(binary.substr(0, binary.rfind('/') + 1) + "ostrabel-test-helper.exe");
}

// Wine's drive Z: is the Linux root.
std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

struct Outcome {
  std::string output;
  int status = -1;
};

// Runs a shell command in `folder` and collects its standard output.
Outcome Shell(const std::string& folder, const std::string& command) {
  Outcome outcome;
  FILE* pipe = popen(("cd " + Quoted(folder) + " && " + command).c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.output.append(buffer, n);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// Another Windows process holding a file open for reading and writing, sharing it as told,
// until the object goes.
class HeldFile {
 public:
  HeldFile(const std::string& folder, const std::string& name, const std::string& share)
      : signal_(signals_ / "held") {
    holder_ = popen(("cd " + Quoted(folder) + " && " + HelperCommand() + " hold " + Quoted(name) +
                     " " + share + " > " + Quoted(signal_))
                        .c_str(),
                    "w");
    for (int i = 0; i < 300 && ReadSignal().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~HeldFile() {
    if (holder_ != nullptr) pclose(holder_);  // its standard input ends, so it lets go
  }
  bool Held() { return ReadSignal() == "held\n"; }

 private:
  std::string ReadSignal() {
    return std::filesystem::exists(signal_) ? ReadFileBytes(signal_) : std::string();
  }
  TempDir signals_;  // outside the folder, so the run does not see it
  std::string signal_;
  FILE* holder_ = nullptr;
};

class WindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    OSTRABEL_WINDOWS_BINARY_ONLY("needs OSTRABEL_TEST_BINARY naming ostrabel.exe");
  }
  void Put(const std::string& name, const std::string& bytes) {
    WriteFileBytes(dir_ / name, bytes);
  }
  std::string Get(const std::string& name) { return ReadFileBytes(dir_ / name); }
  RunResult Run(const std::vector<std::string>& arguments = {}) {
    RunResult result = RunOstrabel(dir_.Path(), arguments);
    EXPECT_EQ(result.errors, "");
    result.output = MaskLocation(result.output);
    return result;
  }
  // Starts ostrabel.exe with exactly this command-line text.
  Outcome RunRaw(const std::string& commandLine) {
    setenv("OSTRABEL_COMMAND_LINE", commandLine.c_str(), 1);
    Outcome outcome =
        Shell(dir_.Path(), HelperCommand() + " run " + Quoted(WindowsPath(BinaryPath())));
    unsetenv("OSTRABEL_COMMAND_LINE");
    outcome.output = MaskLocation(outcome.output);
    return outcome;
  }
  void SetAttributes(const std::string& name, const std::string& flags) {
    ASSERT_EQ(Shell(dir_.Path(), HelperCommand() + " attrib " + Quoted(name) + " " + flags).status,
              0);
  }
  TempDir dir_;
};

const std::string kRetagged =
    "<IMG src=\"a.gif\" width=\"32\" height=\"16\" alt=\"\" border=\"0\">\r\n";

TEST_F(WindowsTest, ArgumentsAreSplitFromTheRawCommandLine) {
  // Quotes only group, "" is ignored, an unterminated quote takes the rest of the line, and the
  // program's name (quoted, with a blank) is skipped. Every tag has its size, so a.gif is measured
  // again only when /r was read as an option.
  struct Case {
    const char* commandLine;
    const char* document;  // the one document processed, or "" for none
    bool retag;
    bool help;
  } cases[] = {
      {R"("my tool" "a b.htm" /r)", "a b.htm", true, false},
      {R"(ostrabel a" "b.htm /"r")", "a b.htm", true, false},
      {R"(ostrabel /r "a b.htm)", "a b.htm", true, false},
      {R"(ostrabel "a b.htm /r)", "", false, false},  // one mask "a b.htm /r"
      {R"(ostrabel /r a.htm "")", "a.htm", true, false},
      {R"(ostrabel "" /r "" a.htm)", "a.htm", true, false},
      {R"(ostrabel "/r " a.htm)", "a.htm", false, false},  // "/r " is a mask, and a.htm wins
      {R"(ostrabel a.htm "/?")", "", false, true},
      {R"(ostrabel /r "a.htm /?)", "", false, false},
      {"ostrabel\t/R\ta.htm", "a.htm", true, false},
      // Unlike the C runtime's rules, a backslash escapes nothing and "" never yields a quote.
      {R"(ostrabel /r x\"y a.htm)", "", false, false},  // one mask x\y a.htm
      {R"(ostrabel /r "a"" b.htm")", "a b.htm", true, false},
  };
  const std::string page = "<img src=a.gif width=1 height=1>\r\n";
  for (const Case& c : cases) {
    Put("a b.htm", page);
    Put("a.htm", page);
    Put("a.gif", Gif(32, 16));
    const std::string document = c.document;
    Outcome outcome = RunRaw(c.commandLine);
    EXPECT_EQ(outcome.status, 0) << c.commandLine;
    std::string expected = kBanner;
    if (c.help) expected += "\r\n Ostrabel reformats <IMG> tags";
    if (!document.empty()) {
      expected +=
          " " + document + "\r\n" + (c.retag ? "  a.gif (32 x 16)\r\n" : "") + Report("0.01");
    }
    EXPECT_EQ(outcome.output.substr(0, expected.size()), expected) << c.commandLine;
    if (!c.help) {
      EXPECT_EQ(outcome.output.size(), expected.size()) << c.commandLine;
    }
    for (const std::string name : {"a b.htm", "a.htm"}) {
      EXPECT_EQ(Get(name) == kRetagged, name == document && c.retag)
          << c.commandLine << ": " << name;
    }
  }
}

// Several names and the Unix forms, split from one command-line text as ostrabel.exe gets it.
TEST_F(WindowsTest, SeveralNamesAndALookFromTheRawCommandLine) {
  const std::string page = "<img src=a.gif>\r\n";
  Put("a b.htm", page);
  Put("a.htm", page);
  Put("a.gif", Gif(32, 16));
  const std::string each = "  a.gif (32 x 16)\r\n" + Report("0.01");
  const Outcome look = RunRaw(R"(ostrabel.exe -n a.htm "a b.htm" A.HTM)");
  EXPECT_EQ(look.status, 3);
  EXPECT_EQ(Get("a.htm"), page);
  const std::string change =
      "  - <img src=a.gif>\r\n  + " + kRetagged.substr(0, kRetagged.size() - 2) + "\r\n";
  EXPECT_EQ(look.output, kBanner + " a.htm\r\n  a.gif (32 x 16)\r\n" + change + Report("0.01") +
                             " a b.htm\r\n  a.gif (32 x 16)\r\n" + change + Report("0.01"));
  const Outcome run = RunRaw("ostrabel.exe \"a b.htm\" a.htm a.htm");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + " a b.htm\r\n" + each + " a.htm\r\n" + each);
  EXPECT_EQ(Get("a.htm"), kRetagged);
  EXPECT_EQ(Get("a b.htm"), kRetagged);
  EXPECT_EQ(RunRaw("ostrabel.exe -n a.htm").status, 0);
  const Outcome unknown = RunRaw("ostrabel.exe -q a.htm");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.output, kBanner + "Unknown option -q (ostrabel --help lists the options)\r\n");
}

TEST_F(WindowsTest, ADocumentHeldOpenForWritingFailsWithCode32) {
  for (const char* share : {"read", "none"}) {
    Put("a.htm", "<img src=a.gif>");
    Put("a.gif", Gif(32, 16));
    HeldFile held(dir_.Path(), "a.htm", share);
    ASSERT_TRUE(held.Held());
    RunResult result = Run();
    EXPECT_EQ(result.status, 1) << share;
    EXPECT_EQ(result.output, kBanner + " a.htm\r\n" +
                                 "Exception EInOutError in Modul ostrabel.exe bei XXXXXXXX.\n"
                                 "E/A-Fehler 32.\r\n")
        << share;
    EXPECT_EQ(Get("a.htm"), "<img src=a.gif>") << share;
  }
}

TEST_F(WindowsTest, APictureHeldOpenForWritingCannotBeLoadedButCanBeProbed) {
  // The loader shares a picture for reading only; GIF probing lets others go on writing.
  Put("b.jpg", Fixture("jpeg/progressive_40x20.jpg"));
  Put("a.gif", Gif(32, 16));
  Put("a.htm", "<img src=a.gif>\r\n");
  Put("b.htm", "<img src=b.jpg>\r\n");
  HeldFile gif(dir_.Path(), "a.gif", "read");
  HeldFile jpeg(dir_.Path(), "b.jpg", "read");
  ASSERT_TRUE(gif.Held() && jpeg.Held());
  RunResult result = Run({"a.htm"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Get("a.htm"), kRetagged);
  result = Run({"b.htm"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, kBanner + " b.htm\r\n" +
                               "Exception EFOpenError in Modul ostrabel.exe bei XXXXXXXX.\n"
                               "Datei b.jpg kann nicht ge\xF6"
                               "ffnet werden.\r\n");
  EXPECT_EQ(Get("b.htm"), "<img src=b.jpg>\r\n");
}

// The temporary file a dead run left beside a document (.ostrabel-<pid>-<n>.tmp, its process
// gone) is removed by the next run, not by a look; a file of another naming stays.
TEST_F(WindowsTest, ADeadRunsTemporaryFileIsRemovedButNotByALook) {
  const std::string dead = ".ostrabel-4294967292-0.tmp", other = ".ostrabel-12-x.tmp";
  Put(dead, "part of a page");
  Put(other, "not ours");
  Put("a.htm", "<img src=a.gif>\r\n");
  Put("a.gif", Gif(32, 16));
  // The look finds a.htm's tag to complete.
  EXPECT_EQ(Run({"/n"}).status, 3);
  EXPECT_TRUE(std::filesystem::exists(dir_ / dead));
  EXPECT_EQ(Run().status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / dead));
  EXPECT_TRUE(std::filesystem::exists(dir_ / other));
}

// Below the depth a Windows path reaches, /s ends with the failure report after the documents
// done, never skipping silently (nor crashing, as Wine does past it).
TEST_F(WindowsTest, AFolderDeeperThanAPathReachesEndsTheRunWithItsReport) {
  Put("top.htm", "<img src=x.gif width=1 height=1>\r\n");
  std::string deep = dir_.Path();
  for (int level = 0; level < 55; ++level) deep += "/dddd";
  std::filesystem::create_directories(deep);
  WriteFileBytes(deep + "/page.htm", "<img src=x.gif width=1 height=1>\r\n");
  const RunResult result = Run({"/s"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, kBanner + " top.htm\r\n  ===================\r\n  0.00 kB\r\n\r\n" +
                               FailureReport("EInOutError", InvalidFileName()));
  EXPECT_EQ(ReadFileBytes(deep + "/page.htm"), "<img src=x.gif width=1 height=1>\r\n");
}

// Names in the device space are no pictures, and nothing is opened to learn so.
TEST_F(WindowsTest, DeviceNamesAreNotFound) {
  Put("a.htm", "<img src=\"CON.gif\"><img src=\"nul\"><img src=\"COM1.png\">\r\n");
  const RunResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            kBanner + " a.htm\r\n  CON.gif not found\r\n  nul not found\r\n" +
                "  COM1.png not found\r\n  ===================\r\n  0.00 kB\r\n\r\n");
}

TEST_F(WindowsTest, ReadOnlyHiddenAndSystemDocumentsAreNotReplaced) {
  const std::string page = "<img src=a.gif>\r\n";
  Put("a.gif", Gif(32, 16));
  for (const char* flags : {"r", "h", "s", "rhs"}) {
    Put("a.htm", page);
    SetAttributes("a.htm", flags);
    RunResult result = Run();
    SetAttributes("a.htm", "-");
    EXPECT_EQ(result.status, 1) << flags;
    EXPECT_EQ(result.output, kBanner + " a.htm\r\n  a.gif (32 x 16)\r\n" +
                                 "Exception EInOutError in Modul ostrabel.exe bei XXXXXXXX.\n"
                                 "Dateizugriff verweigert.\r\n")
        << flags;
    EXPECT_EQ(Get("a.htm"), page) << flags;
  }
}

TEST_F(WindowsTest, DocumentsComeInTheSearchOrderUntilAFailure) {
  // Whatever order the system's search gives, the documents follow it; a folder among them ends
  // the run there, leaving those before it rewritten and those after it untouched.
  const std::string page = "<img src=a.gif>\r\n";
  for (const char* name : {"e.htm", "B.html", "a.htm", "d.HTM", "f.htm", "g.html"}) Put(name, page);
  std::filesystem::create_directory(dir_ / "c.htm");
  Put("a.gif", Gif(32, 16));
  Put("notes.txt", page);
  Outcome listing = Shell(dir_.Path(), HelperCommand() + " list");
  ASSERT_EQ(listing.status, 0);
  std::string expected = kBanner;
  std::vector<std::string> before, after;
  bool failed = false;
  std::istringstream names(listing.output);
  for (std::string name; std::getline(names, name);) {
    if (name.find(".htm") == std::string::npos && name.find(".HTM") == std::string::npos) continue;
    if (failed) {
      after.push_back(name);
      continue;
    }
    expected += " " + name + "\r\n";
    if (name == "c.htm") {
      failed = true;
      expected += FailureReport("EInOutError", "Dateizugriff verweigert");
    } else {
      expected += "  a.gif (32 x 16)\r\n" + Report("0.01");
      before.push_back(name);
    }
  }
  RunResult result = Run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, expected) << "search order:\n" << listing.output;
  for (const std::string& name : before) EXPECT_EQ(Get(name), kRetagged) << name;
  for (const std::string& name : after) EXPECT_EQ(Get(name), page) << name;
  // No temporary file is left beside the documents.
  EXPECT_EQ(CountEntries(dir_.Path()), 9u);
}

TEST_F(WindowsTest, BytesAfterSubAreKeptAndMessagesAreWindows1252) {
  Put("sub.htm", std::string("<img src=a.gif>\r\n") + "\x1A tail");
  Put("a.gif", Gif(32, 16));
  Put("broken.htm", "<img src=broken.bmp>");
  Put("broken.bmp", Fixture("bmp/planes0.bmp"));
  RunResult result = Run({"sub.htm"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Get("sub.htm"), kRetagged + "\x1A tail");
  result = Run({"broken.htm"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, kBanner + " broken.htm\r\n" +
                               "Exception EInvalidGraphic in Modul ostrabel.exe bei XXXXXXXX.\n"
                               "Bitmap ist ung\xFCltig.\r\n");
}

// The image base and code section of a PE file, from its headers.
struct CodeSection {
  uint32_t start = 0;
  uint32_t size = 0;
};

CodeSection CodeSectionOf(const std::string& image) {
  auto u32 = [&](size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
      value = (value << 8) | static_cast<unsigned char>(image.at(at + i));
    return value;
  };
  const size_t pe = u32(0x3C);
  const size_t optional = pe + 24;
  return CodeSection{u32(optional + 20), u32(optional + 4)};  // BaseOfCode, SizeOfCode
}

TEST_F(WindowsTest, TheLocationIsAnOffsetIntoTheProgramsCode) {
  std::filesystem::create_directory(dir_ / "x.htm");
  RunResult result = RunOstrabel(dir_.Path(), {});
  const std::string marker = " in Modul ostrabel.exe bei ";
  const size_t at = result.output.find(marker);
  ASSERT_NE(at, std::string::npos) << result.output;
  const uint32_t location =
      static_cast<uint32_t>(std::stoul(result.output.substr(at + marker.size(), 8), nullptr, 16));
  const CodeSection code = CodeSectionOf(ReadFileBytes(BinaryPath()));
  EXPECT_GE(location, code.start);
  EXPECT_LT(location, code.start + code.size);
}

}  // namespace
}  // namespace ostrabel::test
