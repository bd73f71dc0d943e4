// Tag shapes from real pages, rewritten so that a browser shows what it showed before: each row is
// a small document (its lines as the line store hands them over) before and after, with the
// probe calls and the bytes counted.
#include <gtest/gtest.h>

#include <map>

#include "document/line_store.h"
#include "document/retag.h"
#include "support/document_text.h"
#include "support/fake_measure.h"

namespace ostrabel {
namespace {

using test::FakeMeasure;
using test::JoinLines;
using test::LinesOf;

struct Row {
  const char* what;
  std::vector<std::string> before;
  std::vector<std::string> after;  // empty: the document stays as it was
  int measured;
  int64_t added;
};

const char* const A = R"(IMG src="a.gif" width="32" height="16" alt="" border="0")";
const char* const B = R"(IMG src="b.jpg" width="640" height="480" alt="" border="0")";

std::string Tag(const char* text) {
  return std::string("<") + text + ">";
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // 1. White space: tab, LF and FF separate attributes; inside quotes they stay.
      {"LF-only page, a tag over three lines",
       {"<p><img src=\"a.gif\"\n  alt=\"Users Manual\"\n  hspace=2></p>\n"},
       {"<p><IMG src=\"a.gif\" width=\"32\" height=\"16\" alt=\"Users Manual\" border=\"0\" "
        "hspace=2></p>\n"},
       1,
       600},
      {"tabs between attributes",
       {"<img\tsrc=a.gif\talt=tab>"},
       {R"(<IMG src="a.gif" width="32" height="16" alt="tab" border="0">)"},
       1,
       600},
      {"form feed and LF", {"<img\fsrc=a.gif\n>"}, {Tag(A)}, 1, 600},
      {"white space inside quotes stays",
       {"<img src=a.gif alt=\"a\tb\nc\">"},
       {"<IMG src=\"a.gif\" width=\"32\" height=\"16\" alt=\"a\tb\nc\" border=\"0\">"},
       1,
       600},
      {"blanks around the equals sign",
       {"<img src = a.gif width =10 height= 20>"},
       {R"(<IMG src="a.gif" width="10" height="20" alt="" border="0">)"},
       0,
       600},
      {"CR LF page: each line on its own",
       {"<p>", "<img src=a.gif alt=x>", "</p>"},
       {"<p>", R"(<IMG src="a.gif" width="32" height="16" alt="x" border="0">)", "</p>"},
       1,
       600},
      {"CR LF page: a tag over two lines stays, the next one is rewritten",
       {R"(<img src="a.gif")", "width=5>", "<img src=b.jpg>"},
       {R"(<img src="a.gif")", "width=5>", Tag(B)},
       1,
       900},
      // 2. Quotes pair.
      {"an apostrophe inside double quotes",
       {R"(<img alt="it's here" src="a.gif">)"},
       {R"(<IMG src="a.gif" width="32" height="16" alt="it's here" border="0">)"},
       1,
       600},
      {"a quote inside an unquoted value is a character",
       {R"(<img alt=it's src=a.gif>)"},
       {R"(<IMG src="a.gif" width="32" height="16" alt="it's" border="0">)"},
       1,
       600},
      // 3. Only IMG is IMG.
      {"custom elements and other names",
       {R"(<img-compare src="a.gif"><imgx src=a.gif><image src=a.gif><IMGSRC=a.gif><img>)"},
       {},
       0,
       0},
      // 4. The self-closing slash.
      {"XHTML", {R"(<img src="a.gif"/>)"}, {std::string("<") + A + " />"}, 1, 600},
      {"a slash after a bare name, blanks after it",
       {R"(<img src="a.gif" ismap/  >)"},
       {std::string("<") + A + " ismap />"},
       1,
       600},
      {"a slash ending an unquoted value belongs to it",
       {R"(<img src=a.gif/>)"},
       {R"(<IMG src="a.gif/" width="" height="" alt="" border="0">)"},
       1,
       0},
      // 5. Cut-off tags are left alone; what follows them is read on.
      {"a greater-than sign inside a quoted value",
       {R"(<img alt="a > b" src="a.gif"> <img src=b.jpg>)"},
       {R"(<img alt="a > b" src="a.gif"> )" + Tag(B)},
       1,
       900},
      {"a quote never closed takes the next line into the value",
       {R"(<img src="a.gif" alt="x>)", R"(<img src=b.jpg>">)", "<img src=b.jpg>"},
       {R"(<img src="a.gif" alt="x>)", R"(<img src=b.jpg>">)", Tag(B)},
       1,
       900},
      {"an IMG tag inside another tag's value is text",
       {R"(<p title="<img src=a.gif>">)"},
       {},
       0,
       0},
      // 6. Raw text holds no tags.
      {"a script holding a picture tag over two lines",
       {"<script type=\"text/javascript\">", "var logo = '<img src=\\'", "  + 'a.gif\\'>';",
        "</SCRIPT >", "<img src=a.gif>"},
       {"<script type=\"text/javascript\">", "var logo = '<img src=\\'", "  + 'a.gif\\'>';",
        "</SCRIPT >", Tag(A)},
       1,
       600},
      {"a script on one line; only its own end tag ends it",
       {R"(<script>var a = "</scripts>", b = "<img src=a.gif>";</script><img src=b.jpg>)"},
       {R"(<script>var a = "</scripts>", b = "<img src=a.gif>";</script>)" + Tag(B)},
       1,
       900},
      {"a style block",
       {"<STYLE>", "p:before { content: \"<img src=a.gif>\" }", "</style>"},
       {},
       0,
       0},
      {"textarea, title and xmp",
       {"<title>a <img src=a.gif></title><textarea><img src=a.gif>",
        "</textarea><xmp><img src=a.gif></xmp>"},
       {},
       0,
       0},
      {"a <script> inside a comment starts nothing",
       {"<!-- <script>", "-->", "<img src=a.gif>"},
       {"<!-- <script>", "-->", Tag(A)},
       1,
       600},
      {"tags inside comments are rewritten",
       {"<!-- <img src=a.gif>", "<img src=b.jpg> -->"},
       {"<!-- " + Tag(A), Tag(B) + " -->"},
       2,
       1500},
      {"a tag the comment's end cuts is left alone",
       {"<!-- <img src=a.gif--> --><img src=b.jpg>"},
       {"<!-- <img src=a.gif--> -->" + Tag(B)},
       1,
       900},
      {"in a comment, a tag whose blanks before '>' keep the comment open",
       {"<!-- <img src=a.gif x=a-- > --><img src=b.jpg>"},
       {"<!-- <img src=a.gif x=a-- > -->" + Tag(B)},
       1,
       900},
      // Found by the fuzzer: the attribute ending in "--" is only last once src is taken out.
      {"in a comment, a tag whose rewrite would end in '--' keeps its bytes",
       {"<!-- <img -- src=a.gif> --><img src=b.jpg>"},
       {"<!-- <img -- src=a.gif> -->" + Tag(B)},
       2,
       1500},
      {"an empty comment ends at once", {"<!--><img src=a.gif>"}, {"<!-->" + Tag(A)}, 1, 600},
      // 7. The first one wins.
      {"duplicate src",
       {R"(<img src="a.gif" alt="dup" src="b.jpg">)"},
       {R"(<IMG src="a.gif" width="32" height="16" alt="dup" border="0">)"},
       1,
       600},
      {"duplicate sizes and an empty first alt",
       {R"(<img width=1 height=2 src=a.gif alt="" width=3 alt="x" border=4 border=5>)"},
       {R"(<IMG src="a.gif" width="1" height="2" alt="" border="4">)"},
       0,
       600},
      {"a name beginning with '=' stays a name when the src between is taken out",
       {R"(<img ismap src=a.gif =x>)"},
       {std::string("<") + A + " ismap / =x>"},
       1,
       600},
      // 8. Quotes inside values.
      {"a double quote inside a value",
       {R"(<img src=a.gif alt='say "hi"' title='x'>)"},
       {R"(<IMG src="a.gif" width="32" height="16" alt="say &quot;hi&quot;" border="0" title='x'>)"},
       1,
       600},
  };
  return rows;
}

TEST(RetagBrowser, ShapesOfRealPages) {
  for (const Row& row : Rows()) {
    Document document;
    SplitText(JoinLines(row.before), document);
    FakeMeasure measure;
    const ByteTotal added = RetagDocument(document, RetagContext{false, false, measure});
    EXPECT_EQ(LinesOf(document), row.after.empty() ? row.before : row.after) << row.what;
    EXPECT_EQ(document.Changed, !row.after.empty()) << row.what;
    EXPECT_EQ(static_cast<int>(measure.probed.size()), row.measured) << row.what;
    EXPECT_EQ(added, row.added) << row.what;
  }
}

TEST(RetagBrowser, PictureIsLookedUpByTheValueAsHeld) {
  Document document;
  SplitText(R"(<img src='x".gif'>)", document);
  FakeMeasure measure;
  measure.pictures[R"(x".gif)"] = {7, 9, 11};
  const ByteTotal added = RetagDocument(document, RetagContext{false, false, measure});
  EXPECT_EQ(measure.probed, std::vector<std::string>{R"(x".gif)"});
  EXPECT_EQ(LinesOf(document)[0],
            R"(<IMG src="x&quot;.gif" width="7" height="9" alt="" border="0">)");
  EXPECT_EQ(added, 11);
}

TEST(RetagBrowser, AltFromANameWithAQuoteIsEscapedToo) {
  Document document;
  SplitText(R"(<img src='pics/a"b.gif' width=1 height=1>)", document);
  FakeMeasure measure;
  RetagDocument(document, RetagContext{false, true, measure});
  EXPECT_EQ(LinesOf(document)[0],
            R"(<IMG src="pics/a&quot;b.gif" width="1" height="1" alt="a&quot;b" border="0">)");
}

// A script never closed holds the rest of the document, as in a browser.
TEST(RetagBrowser, AScriptNeverClosedHoldsEveryLineAfterIt) {
  Document document;
  std::vector<std::string> lines(200000, "<img src=a.gif> <!-- <script> --> <");
  lines.front() = "<script>";
  SplitText(JoinLines(lines), document);
  FakeMeasure measure;
  RetagDocument(document, RetagContext{false, false, measure});
  EXPECT_FALSE(document.Changed);
  EXPECT_TRUE(measure.probed.empty());
}

}  // namespace
}  // namespace ostrabel
