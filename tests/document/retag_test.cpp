#include "document/retag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "common/options.h"
#include "common/pixels_per_inch.h"
#include "common/report.h"
#include "common/text.h"
#include "document/line_store.h"
#include "imaging/probe.h"
#include "support/document_text.h"
#include "support/fake_measure.h"
#include "support/memory_file_system.h"
#include "support/retag_cases.h"
#include "support/retag_line.h"

namespace ostrabel {
namespace {

using test::FakeMeasure;
using test::RetagLine;

// The shared table of tag cases, over the pictures it names held in memory and the real probe:
// the same rows the end-to-end tests run through the binary.
TEST(RetagLine, SharedTable) {
  for (const test::RetagGroup& group : test::RetagGroups()) {
    auto given = [&](const char* flag) {
      return std::any_of(group.options.begin(), group.options.end(),
                         [&](const std::string& option) { return UpperCase(option) == flag; });
    };
    Options options;
    options.RetagAll = given("/R");
    options.AltFromName = given("/A");
    for (const test::RetagRow& row : group.rows) {
      test::MemoryFileSystem files;
      for (const test::TablePicture& picture : test::TablePictures()) {
        files.AddFile(picture.name, picture.bytes);
      }
      StringOutput console;
      Report report(console);
      ProbingMeasure measure(files, report, kDefaultPixelsPerInch);
      ByteTotal imageBytes = 0;
      const RetagContext context{options.RetagAll, options.AltFromName, measure};
      std::string rewritten;
      const std::string result =
          RetagLine(row.before, context, rewritten, imageBytes) ? rewritten : row.before;
      EXPECT_EQ(result, row.after) << group.name << ": " << row.before;
      EXPECT_EQ(console.Text(), row.probeLines) << group.name << ": " << row.before;
      EXPECT_EQ(imageBytes, row.addedBytes) << group.name << ": " << row.before;
    }
  }
}

TEST(RetagLine, NulAndHighBytesPassThrough) {
  FakeMeasure measure;
  ByteTotal imageBytes = 0;
  RetagContext context{false, false, measure};
  const std::string line("x\0y<img src=a.gif width=1 height=1 title=\xE4>z", 45);
  std::string rewritten;
  ASSERT_TRUE(RetagLine(line, context, rewritten, imageBytes));
  EXPECT_EQ(rewritten, std::string("x\0y<IMG src=\"a.gif\" width=\"1\" height=\"1\" alt=\"\" "
                                   "border=\"0\" title=\xE4>z",
                                   69));
}

TEST(SplitAttribute, NamesAndValues) {
  struct Case {
    const char* token;
    const char* name;
    const char* value;
  } cases[] = {
      {"src=a.gif", "SRC", "a.gif"},
      {"Width=\"10\"", "WIDTH", "10"},
      {"alt='x'", "ALT", "x"},
      {"alt='x\"", "ALT", "'x\""},
      {"alt=\"", "ALT", "\""},
      {"alt=\"\"", "ALT", ""},
      {"alt=\"a\"b\"", "ALT", "a\"b"},
      {"border", "BORDER", ""},
      {"=x", "=X", ""},
      {"a=b=c", "A", "b=c"},
      {"t\xE4=1", "T\xE4", "1"},
      // White space around the equals sign, as a browser allows it; an equals sign that leads
      // belongs to the name.
      {"width = 10", "WIDTH", "10"},
      {"alt\n=\t'a b'", "ALT", "a b"},
      {"==x", "=", "x"},
  };
  for (const auto& c : cases) {
    const Attribute attribute = SplitAttribute(c.token);
    // Names are matched without regard to case; the name is given as written.
    EXPECT_EQ(UpperCase(attribute.Name), c.name) << c.token;
    EXPECT_EQ(attribute.Value, c.value) << c.token;
  }
}

TEST(RetagDocument, RewritesEveryLineAndSumsPictures) {
  Document document;
  SplitText("<p><img src=a.gif>\r\nplain\r\n<img src=b.jpg width=1 height=2>\r\n\r\n", document);
  FakeMeasure measure;
  EXPECT_EQ(RetagDocument(document, RetagContext{false, false, measure}), 600 + 900);
  EXPECT_EQ(test::SavedText(document),
            "<p><IMG src=\"a.gif\" width=\"32\" height=\"16\" alt=\"\" border=\"0\">\r\n"
            "plain\r\n"
            "<IMG src=\"b.jpg\" width=\"1\" height=\"2\" alt=\"\" border=\"0\">\r\n"
            "\r\n");
  EXPECT_EQ(measure.probed, std::vector<std::string>{"a.gif"});
}

TEST(RetagLine, LongLineWithManyTagsIsRewrittenWhole) {
  std::string line;
  for (int i = 0; i < 200000; ++i) line += "<b>x</b><img src=a.gif width=1 height=2>";
  FakeMeasure measure;
  ByteTotal imageBytes = 0;
  RetagContext context{false, false, measure};
  std::string rewritten;
  ASSERT_TRUE(RetagLine(line, context, rewritten, imageBytes));
  const std::string tag = R"(<b>x</b><IMG src="a.gif" width="1" height="2" alt="" border="0">)";
  EXPECT_EQ(rewritten.size(), tag.size() * 200000);
  EXPECT_EQ(rewritten.substr(rewritten.size() - tag.size()), tag);
  EXPECT_EQ(imageBytes, 600 * 200000);
}

// One timing of one line's rewriting, in seconds.
double SecondsToRetag(const std::string& line) {
  FakeMeasure measure;
  ByteTotal imageBytes = 0;
  RetagContext context{false, false, measure};
  std::string rewritten;
  const auto start = std::chrono::steady_clock::now();
  RetagLine(line, context, rewritten, imageBytes);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

TEST(RetagLine, WorkGrowsLinearlyWithTheLine) {
  // Eight times the tags, and eight times the stray signs between them that a careless scan
  // would search again from every tag: linear work takes about 8 times as long, quadratic 64.
  // The best of several rounds, taken in turn, so a busy machine slows both alike; the bound
  // leaves room for that and still catches quadratic work.
  auto lineOf = [](int tags) {
    std::string line;
    for (int i = 0; i < tags; ++i) line += "a > b <img src=a.gif width=1 height=2> c <";
    return line;
  };
  const std::string smallLine = lineOf(40000);
  const std::string largeLine = lineOf(320000);
  double small = 1e9, large = 1e9;
  for (int round = 0; round < 7; ++round) {
    small = std::min(small, SecondsToRetag(smallLine));
    large = std::min(large, SecondsToRetag(largeLine));
  }
  EXPECT_LT(large / small, 32.0) << small << " s against " << large << " s";
}

}  // namespace
}  // namespace ostrabel
