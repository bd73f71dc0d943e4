#include "document/retag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "common/pixels_per_inch.h"
#include "common/text.h"
#include "document/line_store.h"
#include "imaging/probe.h"
#include "support/memory_file_system.h"
#include "support/retag_cases.h"

namespace ostrabel {
namespace {

// The pictures of the worked examples: a.gif 32 x 16 in 600 bytes, b.jpg 640 x 480 in 900
// bytes, images/space.gif 1 x 1 in 43 bytes; nothing else exists.
class FakeMeasure final : public PictureMeasure {
 public:
  struct Picture {
    int width, height;
    int64_t bytes;
  };
  std::map<std::string, Picture> pictures = {
      {"a.gif", {32, 16, 600}}, {"b.jpg", {640, 480, 900}}, {"images/space.gif", {1, 1, 43}}};
  std::vector<std::string> probed;

  std::optional<MeasuredSize> ProbeImageSize(const std::string& name) override {
    probed.push_back(name);
    auto it = pictures.find(name);
    if (it == pictures.end()) return std::nullopt;
    return MeasuredSize{it->second.width, it->second.height};
  }
  int64_t PictureFileBytes(const std::string& name) override {
    auto it = pictures.find(name);
    return it == pictures.end() ? 0 : it->second.bytes;
  }
};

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
      ProbingMeasure measure(files, console, kDefaultPixelsPerInch);
      ByteTotal imageBytes = 0;
      const RetagContext context{options.RetagAll, options.AltFromName, measure, imageBytes};
      std::string rewritten;
      const std::string result = RetagLine(row.before, context, rewritten) ? rewritten : row.before;
      EXPECT_EQ(result, row.after) << group.name << ": " << row.before;
      EXPECT_EQ(console.Text(), row.probeLines) << group.name << ": " << row.before;
      EXPECT_EQ(imageBytes, row.addedBytes) << group.name << ": " << row.before;
    }
  }
}

TEST(RetagLine, NulAndHighBytesPassThrough) {
  FakeMeasure measure;
  ByteTotal imageBytes = 0;
  RetagContext context{false, false, measure, imageBytes};
  const std::string line("x\0y<img src=a.gif width=1 height=1 title=\xE4>z", 45);
  std::string rewritten;
  ASSERT_TRUE(RetagLine(line, context, rewritten));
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
  SplitText(JoinText({"<p><img src=a.gif>", "plain", "<img src=b.jpg width=1 height=2>", ""}, ""),
            document);
  document.ImageBytes = 7;
  FakeMeasure measure;
  RetagDocument(document, Options{}, measure);
  EXPECT_EQ(LinesOf(document),
            (std::vector<std::string>{
                R"(<p><IMG src="a.gif" width="32" height="16" alt="" border="0">)", "plain",
                R"(<IMG src="b.jpg" width="1" height="2" alt="" border="0">)", ""}));
  EXPECT_EQ(document.ImageBytes, 7 + 600 + 900);
  EXPECT_EQ(measure.probed, std::vector<std::string>{"a.gif"});
}

TEST(RetagLine, LongLineWithManyTagsIsRewrittenWhole) {
  std::string line;
  for (int i = 0; i < 200000; ++i) line += "<b>x</b><img src=a.gif width=1 height=2>";
  FakeMeasure measure;
  ByteTotal imageBytes = 0;
  RetagContext context{false, false, measure, imageBytes};
  std::string rewritten;
  ASSERT_TRUE(RetagLine(line, context, rewritten));
  const std::string tag = R"(<b>x</b><IMG src="a.gif" width="1" height="2" alt="" border="0">)";
  EXPECT_EQ(rewritten.size(), tag.size() * 200000);
  EXPECT_EQ(rewritten.substr(rewritten.size() - tag.size()), tag);
  EXPECT_EQ(imageBytes, 600 * 200000);
}

// One timing of one line's rewriting, in seconds.
double SecondsToRetag(const std::string& line) {
  FakeMeasure measure;
  ByteTotal imageBytes = 0;
  RetagContext context{false, false, measure, imageBytes};
  std::string rewritten;
  const auto start = std::chrono::steady_clock::now();
  RetagLine(line, context, rewritten);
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
