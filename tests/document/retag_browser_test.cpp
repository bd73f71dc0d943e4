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

// One small document before and after RetagDocument. The before lines are joined with JoinLines
// and split into a Document, and the after lines are compared with LinesOf of the result.
struct Row {
  const char* what;
  std::vector<std::string> before;
  // An empty after also requires Changed to stay false, so a row whose tags are all left alone
  // checks that the document is not marked for saving.
  std::vector<std::string> after;  // empty: the document stays as it was
  // How many names the FakeMeasure was asked about. A tag that gives both width and height gets no
  // probe: the blanks-around-equals row and the duplicate-sizes row both have 0.
  int measured;
  // The total RetagDocument returns. The rows count 600 for each rewritten a.gif and 900 for each
  // b.jpg, so two tags give 1500, even where the tag's own sizes spared the probe. The src=a.gif/
  // row probes a name with no picture, writes empty sizes and adds 0.
  int64_t added;
};

// The rewrite of a bare <img src=a.gif>: IMG in capitals, then src, width, height, alt and border,
// each value double-quoted. The sizes are 32 by 16, alt is empty and border is 0 when the tag had
// none. Attributes outside these five follow in their own order and quoting, as hspace=2 and
// title='x' do in the rows.
const char* const A = R"(IMG src="a.gif" width="32" height="16" alt="" border="0")";
// The same rewrite for b.jpg, whose sizes are 640 by 480.
const char* const B = R"(IMG src="b.jpg" width="640" height="480" alt="" border="0")";

// Wraps inner text in angle brackets without escaping anything, so Tag(A) is the whole rewritten
// tag.
std::string Tag(const char* text) {
  return std::string("<") + text + ">";
}

// Rows are grouped by the rule they test: white space, quoting, which names count as IMG, the
// self-closing slash, where a tag ends, raw text and foreign content, which duplicate attribute
// wins, and quotes inside values. The numbered comment opening each group names its rule.
const std::vector<Row>& Rows() {
  // Built once as a function-local static and returned by reference. Worked examples from the
  // rows: width=5 on the 32 by 16 picture gives height 3 (5*16/32 = 2.5, written as 3). With
  // width=1, height=2, width=3, border=4 and border=5, the first of each wins, giving 1, 2 and 4
  // with no probe. A quote left open takes the second line up to its '">' into alt, so only the
  // third line's b.jpg is the second probe.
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
      {"CR LF page: a tag over two lines is rewritten where it stood",
       {R"(<img src="a.gif")", "width=5>", "<img src=b.jpg>"},
       {R"(<IMG src="a.gif" width="5" height="3" alt="" border="0">)", Tag(B)},
       2,
       1500},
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
       {R"(<img-compare src="a.gif"><imgx src=a.gif><IMGSRC=a.gif><img>)"},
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
      {"image is img outside foreign content", {R"(<image src=a.gif>)"}, {Tag(A)}, 1, 600},
      // 5. A tag ends at the first '>' outside quotes, over lines too.
      {"a greater-than sign inside a quoted value",
       {R"(<img alt="a > b" src="a.gif"> <img src=b.jpg>)"},
       {R"(<IMG src="a.gif" width="32" height="16" alt="a > b" border="0"> )" + Tag(B)},
       2,
       1500},
      {"a quote left open takes the next line into the value, as in a browser",
       {R"(<img src="a.gif" alt="x>)", R"(<img src=b.jpg>">)", "<img src=b.jpg>"},
       {R"(<IMG src="a.gif" width="32" height="16" alt="x>)", R"(<img src=b.jpg>" border="0">)",
        Tag(B)},
       2,
       1500},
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
      // Found by the fuzzer: the attribute ending in "--" is only last once src is taken out. A
      // tag left alone is neither measured nor counted.
      {"in a comment, a tag whose rewrite would end in '--' keeps its bytes",
       {"<!-- <img -- src=a.gif> --><img src=b.jpg>"},
       {"<!-- <img -- src=a.gif> -->" + Tag(B)},
       1,
       900},
      {"in a comment, a tag whose rewrite ends in '--' only once the five come first",
       {"<!-- <img title=x-- src=a.gif> -->"},
       {},
       0,
       0},
      {"an empty comment ends at once", {"<!--><img src=a.gif>"}, {"<!-->" + Tag(A)}, 1, 600},
      // Foreign content: svg and math read tags where HTML reads raw text; their HTML
      // integration points read HTML again; CDATA sections are text.
      {"in svg, style holds markup and an IMG breaks out of it",
       {"<svg><style><img src=a.gif></style></svg>"},
       {"<svg><style>" + Tag(A) + "</style></svg>"},
       1,
       600},
      {"in math, style holds markup",
       {"<math><style><img src=a.gif></style></math>"},
       {"<math><style>" + Tag(A) + "</style></math>"},
       1,
       600},
      {"HTML integration points read style as raw text",
       {"<svg><foreignObject><style><img src=a.gif></style></foreignObject>",
        "<desc><style><img src=a.gif></style></desc></svg>",
        "<math><mi><style><img src=a.gif></style></mi>",
        R"(<annotation-xml encoding="text/html"><style><img src=a.gif></style></annotation-xml>)",
        "</math>"},
       {},
       0,
       0},
      {"an IMG leaves foreign content, and raw text is raw text again after it",
       {"<svg><g><img src=a.gif><style><img src=b.jpg></style></g></svg>"},
       {"<svg><g>" + Tag(A) + "<style><img src=b.jpg></style></g></svg>"},
       1,
       600},
      {"a font with a colour leaves foreign content, one without stays",
       {"<svg><font><style><img src=a.gif></style></font>",
        "<font color=red></svg><style><img src=b.jpg></style>"},
       {"<svg><font><style>" + Tag(A) + "</style></font>",
        "<font color=red></svg><style><img src=b.jpg></style>"},
       1,
       600},
      {"a self-closed svg holds nothing", {"<svg/><style><img src=a.gif></style>"}, {}, 0, 0},
      {"CDATA is text in svg, a bogus comment outside",
       {"<svg><![CDATA[<img src=a.gif>]]></svg><![CDATA[<img src=a.gif>]]><img src=b.jpg>"},
       {"<svg><![CDATA[<img src=a.gif>]]></svg><![CDATA[<img src=a.gif>]]>" + Tag(B)},
       1,
       900},
      {"svg's own image is no IMG",
       {R"(<svg><image href="a.gif"/><image src=a.gif></image></svg>)"},
       {},
       0,
       0},
      // The script's escaped text, as the tokenizer reads it: "<!--" escapes, "<script" inside
      // escapes twice, and only then does "</script>" not end the script.
      {"a script escaped twice holds its end tag",
       {"<script><!--<script></script><img src=a.gif>--></script><img src=b.jpg>"},
       {"<script><!--<script></script><img src=a.gif>--></script>" + Tag(B)},
       1,
       900},
      {"an escaped script ends at its end tag",
       {"<script><!--</script><img src=a.gif>"},
       {"<script><!--</script>" + Tag(A)},
       1,
       600},
      {"'-->' ends the double escape",
       {"<script><!--<script>--></script><img src=a.gif>"},
       {"<script><!--<script>--></script>" + Tag(A)},
       1,
       600},
      {"only 'script' escapes twice",
       {"<script><!--<scriptx></script><img src=a.gif>"},
       {"<script><!--<scriptx></script>" + Tag(A)},
       1,
       600},
      {"an escaped script over lines",
       {"<script><!--", "<script>", "</script><img src=a.gif>", "--></script><img src=b.jpg>"},
       {"<script><!--", "<script>", "</script><img src=a.gif>", "--></script>" + Tag(B)},
       1,
       900},
      {"templates and noscript hold IMG tags the browser reads",
       {"<template><img src=a.gif></template><noscript><img src=b.jpg></noscript>"},
       {"<template>" + Tag(A) + "</template><noscript>" + Tag(B) + "</noscript>"},
       2,
       1500},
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
  // The rows also show how quoting is kept. An apostrophe stays inside double quotes. A value
  // holding a double quote is written in double quotes with each inner quote as &quot;. The ismap
  // row writes " / " before =x so that =x still reads as a name once src is taken out.
  return rows;
}

// Each row is retagged with both RetagContext flags off and a fresh FakeMeasure, then checked four
// ways: the lines, the Changed flag, the probe count and the returned total.
TEST(RetagBrowser, ShapesOfRealPages) {
  for (const Row& row : Rows()) {
    Document document;
    SplitText(JoinLines(row.before), document);
    FakeMeasure measure;
    // added must match the row's count even when after is empty; every row left alone expects 0.
    const ByteTotal added = RetagDocument(document, RetagContext{false, false, measure});
    // An empty after stands for the before lines, so unchanged rows need not repeat them.
    EXPECT_EQ(LinesOf(document), row.after.empty() ? row.before : row.after) << row.what;
    EXPECT_EQ(document.Changed, !row.after.empty()) << row.what;
    EXPECT_EQ(static_cast<int>(measure.probed.size()), row.measured) << row.what;
    EXPECT_EQ(added, row.added) << row.what;
  }
}

// Every byte outside the rewritten tags stays: each line keeps its own end, the last line gets
// none it did not have, the SUB tail is kept; a tag over lines of any end is rewritten where it
// stood, its line ends read as blanks, those inside quoted values kept.
TEST(RetagBrowser, LineEndsStayAndTagsOverThemAreRewritten) {
  // a and b are the whole rewritten tags for a bare a.gif and b.jpg. In the Chromium rows, the new
  // tag keeps " /" and the CR before '>' only where one blank, or a slash, came just before the CR
  // and an LF follows the '>'. With two blanks, with the CR right after the value, or with other
  // text after '>', the plain tag is written.
  const std::string a = Tag(A), b = Tag(B);
  const struct {
    const char* what;
    std::string before;
    std::string after;  // empty: the document stays as it was
  } rows[] = {
      {"LF lines", "<p>\n<img src=a.gif>\n</p>\n", "<p>\n" + a + "\n</p>\n"},
      {"CR lines", "<p>\r<img src=a.gif>\r</p>\r", "<p>\r" + a + "\r</p>\r"},
      {"CR LF lines", "<p>\r\n<img src=a.gif>\r\n</p>\r\n", "<p>\r\n" + a + "\r\n</p>\r\n"},
      {"mixed lines", "<p>\n<img src=a.gif>\r</p>\r\nx\n\r", "<p>\n" + a + "\r</p>\r\nx\n\r"},
      {"no line end at the end", "x\n<img src=a.gif>", "x\n" + a},
      {"a SUB tail, tags in it too, kept as it is", "<img src=a.gif>\n\x1A<img src=b.jpg>\r\n",
       a + "\n\x1A<img src=b.jpg>\r\n"},
      {"a page with no IMG", "<p>x\r</p>\n", ""},
      {"a tag over LF lines", "<img\nsrc=a.gif\nalt=x>\n",
       Tag(R"(IMG src="a.gif" width="32" height="16" alt="x" border="0")") + "\n"},
      {"a tag over CR lines", "<img\rsrc=a.gif\ralt=x>\r",
       Tag(R"(IMG src="a.gif" width="32" height="16" alt="x" border="0")") + "\r"},
      {"a tag over CR LF lines", "<p><img\r\n  src=a.gif\r\n  alt=x>\r\n</p>",
       "<p>" + Tag(R"(IMG src="a.gif" width="32" height="16" alt="x" border="0")") + "\r\n</p>"},
      {"a tag over mixed lines", "<img\rsrc=a.gif\n\r\nalt=x\n>",
       Tag(R"(IMG src="a.gif" width="32" height="16" alt="x" border="0")")},
      {"line ends inside a quoted value stay", "<img src=a.gif alt=\"a\r\nb\rc\">",
       Tag("IMG src=\"a.gif\" width=\"32\" height=\"16\" alt=\"a\r\nb\rc\" border=\"0\"")},
      // Chromium drops the line feed after a tag that ends in a blank and a CR (or a slash and a
      // CR): the new tag ends so that it drops it too.
      {"a CR before '>' whose line feed Chromium drops", "x<img src=a.gif \r>\ny",
       "x<" + std::string(A) + " /\r>\ny"},
      {"a self-closing slash and a CR", "x<img src=a.gif ismap/\r\n>\ny",
       "x<" + std::string(A) + " ismap /\r>\ny"},
      {"a bare name, a blank and a CR", "x<img src=a.gif ismap \r>\ny",
       "x<" + std::string(A) + " ismap /\r>\ny"},
      {"two blanks before the CR: the line feed stays", "x<img src=a.gif  \r>\ny", "x" + a + "\ny"},
      {"the CR ends the value: the line feed stays", "x<img src=a.gif\r>\ny", "x" + a + "\ny"},
      {"the same CR before other text", "x<img src=a.gif \r>y", "x" + a + "y"},
  };
  for (const auto& row : rows) {
    Document document;
    SplitText(row.before, document);
    FakeMeasure measure;
    RetagDocument(document, RetagContext{false, false, measure});
    // SavedText gives the bytes a save would write, line ends and SUB tail included, which LinesOf
    // would not show, so these rows check every line end byte for byte.
    EXPECT_EQ(test::SavedText(document), row.after.empty() ? row.before : row.after) << row.what;
    // Changed is set only when some byte differs, so the page with no IMG stays unmarked.
    EXPECT_EQ(document.Changed, !row.after.empty()) << row.what;
  }
}

// A single-quoted src holding a double quote. The measure is asked for the value as held, x".gif,
// and the rewrite puts it in double quotes with the inner quote as &quot;.
TEST(RetagBrowser, PictureIsLookedUpByTheValueAsHeld) {
  Document document;
  SplitText(R"(<img src='x".gif'>)", document);
  FakeMeasure measure;
  // The three numbers are the width, the height and the byte count. 7 and 9 appear in the tag, and
  // 11 is the returned total.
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
  // The second RetagContext flag is set here. alt is taken from the src name without its folder
  // and extension, so pics/a"b.gif gives a"b, escaped like src; width and height 1 are kept from
  // the tag.
  RetagDocument(document, RetagContext{false, true, measure});
  EXPECT_EQ(LinesOf(document)[0],
            R"(<IMG src="pics/a&quot;b.gif" width="1" height="1" alt="a&quot;b" border="0">)");
}

// A script never closed holds the rest of the document, as in a browser.
TEST(RetagBrowser, AScriptNeverClosedHoldsEveryLineAfterIt) {
  Document document;
  // 200000 lines, each holding an IMG tag, a comment with <script> in it and a bare '<', all after
  // a <script> that nothing closes. None of them may be read as markup, so no line changes and no
  // name is probed.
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
