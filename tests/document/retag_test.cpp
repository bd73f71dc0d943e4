#include "document/retag.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "common/text.h"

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

struct TagCase {
  const char* before;
  const char* after;  // nullptr: unchanged
  int measured;       // calls of the probe
  int64_t added;
};

void CheckTable(const std::vector<TagCase>& cases, bool retagAll, bool altFromName) {
  for (const auto& c : cases) {
    FakeMeasure measure;
    ByteTotal imageBytes = 0;
    RetagContext context{retagAll, altFromName, measure, imageBytes};
    std::string rewritten;
    bool changed = RetagLine(c.before, context, rewritten);
    std::string result = changed ? rewritten : std::string(c.before);
    EXPECT_EQ(result, c.after ? c.after : c.before) << c.before;
    EXPECT_EQ(changed, c.after != nullptr) << c.before;
    EXPECT_EQ(static_cast<int>(measure.probed.size()), c.measured) << c.before;
    EXPECT_EQ(imageBytes, c.added) << c.before;
  }
}

TEST(RetagLine, WithoutFlags) {
  CheckTable(
      {
          {R"(<img src="a.gif">)", R"(<IMG src="a.gif" width="32" height="16" alt="" border="0">)",
           1, 600},
          {R"(<IMG SRC='a.gif' WIDTH=10 HEIGHT=20 BORDER=2>)",
           R"(<IMG src="a.gif" width="10" height="20" alt="" border="2">)", 0, 600},
          {R"(<img src="a.gif" width="10">)",
           R"(<IMG src="a.gif" width="10" height="5" alt="" border="0">)", 1, 600},
          {R"(<img src="x.gif" width="10">)",
           R"(<IMG src="x.gif" width="10" height="" alt="" border="0">)", 1, 0},
          {R"(<img src="x.gif" width="10" height="20">)",
           R"(<IMG src="x.gif" width="10" height="20" alt="" border="0">)", 0, 0},
          {R"(<img src="a.gif" width=10 height=20 align=left hspace="4">)",
           R"(<IMG src="a.gif" width="10" height="20" alt="" border="0" align=left hspace="4">)", 0,
           600},
          {R"(<img src="a.gif" alt="First" width=1 height=1 alt=Second>)",
           R"(<IMG src="a.gif" width="1" height="1" alt="Second" border="0">)", 0, 600},
          {R"(<img src=a.gif alt="" width=1 height=2 border>)",
           R"(<IMG src="a.gif" width="1" height="2" alt="" border="0">)", 0, 600},
          {R"(<img src=a.gif alt=" " width=1 height=2 border="">)",
           R"(<IMG src="a.gif" width="1" height="2" alt=" " border="0">)", 0, 600},
          {R"(<img src=a.gif width=1 height=2 alt="a=b" title="x=y">)",
           R"(<IMG src="a.gif" width="1" height="2" alt="a=b" border="0" title="x=y">)", 0, 600},
          {R"(<img src=a.gif width=1 height=2 =x>)",
           R"(<IMG src="a.gif" width="1" height="2" alt="" border="0" =x>)", 0, 600},
          {R"(<img src=a.gif  width=1   height=2    >)",
           R"(<IMG src="a.gif" width="1" height="2" alt="" border="0">)", 0, 600},
          {R"(<img src=a.gif width = 10 height=20>)",
           R"(<IMG src="a.gif" width="40" height="20" alt="" border="0" = 10>)", 1, 600},
          {R"(<img src=a.gif width='10" height=20>)",
           R"(<IMG src="a.gif" width="'10"" height="20" alt="" border="0">)", 0, 600},
          {R"(<img src="a.gif" />)",
           R"(<IMG src="a.gif" width="32" height="16" alt="" border="0" />)", 1, 600},
          {R"(<img>)", nullptr, 0, 0},
          {R"(<img >)", R"(<IMG src="" width="" height="" alt="" border="0">)", 1, 0},
          {R"(<img/>)", R"(<IMG src="" width="" height="" alt="" border="0" />)", 1, 0},
          {R"(<image src="a.gif">)", nullptr, 0, 0},
          {R"(< img src="a.gif">)", nullptr, 0, 0},
          {R"(<imgx src="a.gif">)",
           R"(<IMG src="a.gif" width="32" height="16" alt="" border="0" x>)", 1, 600},
          {R"(<IMGSRC=a.gif>)", R"(<IMG src="a.gif" width="32" height="16" alt="" border="0">)", 1,
           600},
          {R"(<img src="a.gif" alt="it's">)",
           R"(<IMG src="a.gif" width="32" height="16" alt="it's" border="0">)", 1, 600},
          {R"(<img alt="it's" src="a.gif">)",
           R"(<IMG src="" width="" height="" alt="it's" src="a.gif" border="0">)", 1, 0},
          {R"(<img src=a.gif alt=" width=1 height=2>)",
           R"(<IMG src="a.gif" width="32" height="16" alt="" width=1 height=2" border="0">)", 1,
           600},
          {R"(<img src=a.gif width=1 height=2 title="x >)",
           R"(<IMG src="a.gif" width="1" height="2" alt="" border="0" title="x>)", 0, 600},
          {R"(<img alt="a>b" src="a.gif">)",
           R"(<IMG src="" width="" height="" alt=""a" border="0">b" src="a.gif">)", 1, 0},
          {R"(<img src=a.gif><img src=b.jpg>)",
           R"(<IMG src="a.gif" width="32" height="16" alt="" border="0"><IMG src="b.jpg" width="640" height="480" alt="" border="0">)",
           2, 1500},
          {R"(a < b <img src=a.gif>)",
           R"(a < b <IMG src="a.gif" width="32" height="16" alt="" border="0">)", 1, 600},
          {R"(<!-- <img src=a.gif> -->)",
           R"(<!-- <IMG src="a.gif" width="32" height="16" alt="" border="0"> -->)", 1, 600},
          // A tag cut by the line end, and signs without partners, change nothing.
          {R"(<p><img src="a.gif")", nullptr, 0, 0},
          {R"(width=5>)", nullptr, 0, 0},
          {R"(a > b < c)", nullptr, 0, 0},
          // A tab is no separator: it starts a token that is none of the five.
          {"<img\tsrc=a.gif>",
           "<IMG src=\"\" width=\"\" height=\"\" alt=\"\" border=\"0\" \tsrc=a.gif>", 1, 0},
          // A picture named twice counts twice.
          {R"(<img src=a.gif width=1 height=1><img src=a.gif width=1 height=1>)",
           R"(<IMG src="a.gif" width="1" height="1" alt="" border="0"><IMG src="a.gif" width="1" height="1" alt="" border="0">)",
           0, 1200},
      },
      false, false);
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

TEST(RetagLine, RetagAll) {
  CheckTable(
      {
          {R"(<img src="a.gif" width=10 height=20>)",
           R"(<IMG src="a.gif" width="32" height="16" alt="" border="0">)", 1, 600},
          {R"(<img src="images/space.gif" width=1 height=1>)",
           R"(<IMG src="images/space.gif" width="1" height="1" alt="" border="0">)", 0, 43},
          {R"(<img src="myspace.gif" width=5 height=5>)",
           R"(<IMG src="myspace.gif" width="5" height="5" alt="" border="0">)", 0, 0},
          {R"(<img src="x.gif" width=10 height=20>)",
           R"(<IMG src="x.gif" width="10" height="20" alt="" border="0">)", 1, 0},
          {R"(<img src="images/space.gif">)",
           R"(<IMG src="images/space.gif" width="1" height="1" alt="" border="0">)", 1, 43},
      },
      true, false);
}

TEST(RetagLine, AltFromName) {
  CheckTable(
      {
          {R"(<img src="pics/b.gif" width=1 height=2>)",
           R"(<IMG src="pics/b.gif" width="1" height="2" alt="b" border="0">)", 0, 0},
          {R"(<img src="../b.gif" width=1 height=1>)",
           R"(<IMG src="../b.gif" width="1" height="1" alt="b" border="0">)", 0, 0},
          {R"(<img src="pics\b.gif" width=1 height=1>)",
           R"(<IMG src="pics\b.gif" width="1" height="1" alt="pics\b" border="0">)", 0, 0},
          {R"(<img src="pics.old/b" width=1 height=1>)",
           R"(<IMG src="pics.old/b" width="1" height="1" alt="pics" border="0">)", 0, 0},
          {R"(<img src="b" width=1 height=1>)",
           R"(<IMG src="b" width="1" height="1" alt="b" border="0">)", 0, 0},
          {R"(<img src="Space.GIF" width=1 height=1>)",
           R"(<IMG src="Space.GIF" width="1" height="1" alt="" border="0">)", 0, 0},
          {R"(<img src="space.jpg" width=1 height=1>)",
           R"(<IMG src="space.jpg" width="1" height="1" alt="" border="0">)", 0, 0},
          {R"(<img src="myspace.gif" width=1 height=1>)",
           R"(<IMG src="myspace.gif" width="1" height="1" alt="myspace" border="0">)", 0, 0},
          {R"(<img src="a.gif" alt="Logo" width=1 height=1>)",
           R"(<IMG src="a.gif" width="1" height="1" alt="Logo" border="0">)", 0, 600},
          {R"(<img src="a.gif" alt="" width=1 height=1>)",
           R"(<IMG src="a.gif" width="1" height="1" alt="a" border="0">)", 0, 600},
          {R"(<img width=1 height=1>)", R"(<IMG src="" width="1" height="1" alt="" border="0">)", 0,
           0},
          {R"(<img src="b.jpg">)",
           R"(<IMG src="b.jpg" width="640" height="480" alt="b" border="0">)", 1, 900},
          // A name ending in a dot loses just the dot.
          {R"(<img src="c." width=1 height=1>)",
           R"(<IMG src="c." width="1" height="1" alt="c" border="0">)", 0, 0},
      },
      false, true);
}

TEST(RetagLine, RetagAllAndAltFromName) {
  CheckTable(
      {
          {R"(<img src="a.gif" width=10 height=20>)",
           R"(<IMG src="a.gif" width="32" height="16" alt="a" border="0">)", 1, 600},
          {R"(<img src="images/space.gif" width=1 height=1>)",
           R"(<IMG src="images/space.gif" width="1" height="1" alt="" border="0">)", 0, 43},
          {R"(<img src="b.jpg" alt="Photo" width=1 height=1 border=2>)",
           R"(<IMG src="b.jpg" width="640" height="480" alt="Photo" border="2">)", 1, 900},
      },
      true, true);
}

TEST(SplitAttribute, NamesAndValues) {
  struct Case {
    const char* token;
    const char* name;
    const char* value;
  } cases[] = {
      {"src=a.gif", "SRC", "a.gif"},   {"Width=\"10\"", "WIDTH", "10"}, {"alt='x'", "ALT", "x"},
      {"alt='x\"", "ALT", "'x\""},     {"alt=\"", "ALT", "\""},         {"alt=\"\"", "ALT", ""},
      {"alt=\"a\"b\"", "ALT", "a\"b"}, {"border", "BORDER", ""},        {"=x", "", "x"},
      {"a=b=c", "A", "b=c"},           {"t\xE4=1", "T\xE4", "1"},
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
  document.Lines = {"<p><img src=a.gif>", "plain", "<img src=b.jpg width=1 height=2>", ""};
  document.ImageBytes = 7;
  FakeMeasure measure;
  RetagDocument(document, Options{}, measure);
  EXPECT_EQ(document.Lines[0], R"(<p><IMG src="a.gif" width="32" height="16" alt="" border="0">)");
  EXPECT_EQ(document.Lines[1], "plain");
  EXPECT_EQ(document.Lines[2], R"(<IMG src="b.jpg" width="1" height="2" alt="" border="0">)");
  EXPECT_EQ(document.Lines[3], "");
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

// The best of a few timings of one line's rewriting, in seconds.
double SecondsToRetag(const std::string& line) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    FakeMeasure measure;
    ByteTotal imageBytes = 0;
    RetagContext context{false, false, measure, imageBytes};
    std::string rewritten;
    const auto start = std::chrono::steady_clock::now();
    RetagLine(line, context, rewritten);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

TEST(RetagLine, WorkGrowsLinearlyWithTheLine) {
  // Eight times the tags, and eight times the stray signs between them that a careless scan
  // would search again from every tag: linear work takes about 8 times as long, quadratic 64.
  auto lineOf = [](int tags) {
    std::string line;
    for (int i = 0; i < tags; ++i) line += "a > b <img src=a.gif width=1 height=2> c <";
    return line;
  };
  const double small = SecondsToRetag(lineOf(20000));
  const double large = SecondsToRetag(lineOf(160000));
  EXPECT_LT(large / small, 20.0) << small << " s against " << large << " s";
}

}  // namespace
}  // namespace ostrabel
