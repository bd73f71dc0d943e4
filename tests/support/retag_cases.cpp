#include "support/retag_cases.h"

#include "support/picture_builders.h"

namespace ostrabel::test {

const std::vector<TablePicture>& TablePictures() {
  static const std::vector<TablePicture> pictures = {
      {"a.gif", Gif(32, 16, 600)},
      {"b.jpg", Jpeg(640, 480, 900)},
      {"images/space.gif", Gif(1, 1, 43)},
  };
  return pictures;
}

const std::vector<RetagGroup>& RetagGroups() {
  // What the probes print: a measured picture, or a name that names nothing.
  const std::string kA = "  a.gif (32 x 16)\r\n";
  const std::string kB = "  b.jpg (640 x 480)\r\n";
  const std::string kSpace = "  images/space.gif (1 x 1)\r\n";
  const std::string kX = "  x.gif not found\r\n";
  const std::string kNone = "   not found\r\n";  // a tag without a src names the empty name
  static const std::vector<RetagGroup> groups = {
      {"WithoutFlags",
       {},
       {
           {R"(<img src="a.gif">)", R"(<IMG src="a.gif" width="32" height="16" alt="" border="0">)",
            kA, 600},
           {R"(<IMG SRC='a.gif' WIDTH=10 HEIGHT=20 BORDER=2>)",
            R"(<IMG src="a.gif" width="10" height="20" alt="" border="2">)", "", 600},
           // One size given: kept, the other from the picture's proportions (32 x 16).
           {R"(<img src="a.gif" width="10">)",
            R"(<IMG src="a.gif" width="10" height="5" alt="" border="0">)", kA, 600},
           // A picture that cannot be measured keeps the sizes its tag gives.
           {R"(<img src="x.gif" width="10">)",
            R"(<IMG src="x.gif" width="10" height="" alt="" border="0">)", kX, 0},
           {R"(<img src="x.gif" width="10" height="20">)",
            R"(<IMG src="x.gif" width="10" height="20" alt="" border="0">)", "", 0},
           {R"(<img src="a.gif" width=10 height=20 align=left hspace="4">)",
            R"(<IMG src="a.gif" width="10" height="20" alt="" border="0" align=left hspace="4">)",
            "", 600},
           {R"(<img src="a.gif" alt="First" width=1 height=1 alt=Second>)",
            R"(<IMG src="a.gif" width="1" height="1" alt="First" border="0">)", "", 600},
           {R"(<img src=a.gif alt="" width=1 height=2 border>)",
            R"(<IMG src="a.gif" width="1" height="2" alt="" border="0">)", "", 600},
           {R"(<img src=a.gif alt=" " width=1 height=2 border="">)",
            R"(<IMG src="a.gif" width="1" height="2" alt=" " border="0">)", "", 600},
           {R"(<img src=a.gif width=1 height=2 alt="a=b" title="x=y">)",
            R"(<IMG src="a.gif" width="1" height="2" alt="a=b" border="0" title="x=y">)", "", 600},
           {R"(<img src=a.gif width=1 height=2 =x>)",
            R"(<IMG src="a.gif" width="1" height="2" alt="" border="0" =x>)", "", 600},
           {R"(<img src=a.gif  width=1   height=2    >)",
            R"(<IMG src="a.gif" width="1" height="2" alt="" border="0">)", "", 600},
           // Blanks around the equals sign belong to neither name nor value, as a browser reads.
           {R"(<img src=a.gif width = 10 height=20>)",
            R"(<IMG src="a.gif" width="10" height="20" alt="" border="0">)", "", 600},
           {R"(<img src="a.gif" />)",
            R"(<IMG src="a.gif" width="32" height="16" alt="" border="0" />)", kA, 600},
           {R"(<img>)", R"(<img>)", "", 0},
           {R"(<img >)", R"(<IMG src="" width="" height="" alt="" border="0">)", kNone, 0},
           {R"(<img/>)", R"(<IMG src="" width="" height="" alt="" border="0" />)", kNone, 0},
           {R"(<image src="a.gif">)", R"(<image src="a.gif">)", "", 0},
           {R"(< img src="a.gif">)", R"(< img src="a.gif">)", "", 0},
           // Only IMG is IMG: other names that begin with the three letters stay as they are.
           {R"(<imgx src="a.gif">)", R"(<imgx src="a.gif">)", "", 0},
           {R"(<IMGSRC=a.gif>)", R"(<IMGSRC=a.gif>)", "", 0},
           {R"(<img src="a.gif" alt="it's">)",
            R"(<IMG src="a.gif" width="32" height="16" alt="it's" border="0">)", kA, 600},
           // Each quote character pairs with its own kind only.
           {R"(<img alt="it's" src="a.gif">)",
            R"(<IMG src="a.gif" width="32" height="16" alt="it's" border="0">)", kA, 600},
           // A '>' inside quotes: the tag is cut off there, and left alone.
           {R"(<img alt="a>b" src="a.gif">)", R"(<img alt="a>b" src="a.gif">)", "", 0},
           {R"(<img src=a.gif><img src=b.jpg>)",
            R"(<IMG src="a.gif" width="32" height="16" alt="" border="0"><IMG src="b.jpg" width="640" height="480" alt="" border="0">)",
            kA + kB, 1500},
           {R"(a < b <img src=a.gif>)",
            R"(a < b <IMG src="a.gif" width="32" height="16" alt="" border="0">)", kA, 600},
           {R"(<!-- <img src=a.gif> -->)",
            R"(<!-- <IMG src="a.gif" width="32" height="16" alt="" border="0"> -->)", kA, 600},
           // A tag cut by the line end, and signs without partners, change nothing.
           {R"(<p><img src="a.gif")", R"(<p><img src="a.gif")", "", 0},
           {R"(width=5>)", R"(width=5>)", "", 0},
           {R"(a > b < c)", R"(a > b < c)", "", 0},
           // A tab separates attributes as a blank does.
           {"<img\tsrc=a.gif>", R"(<IMG src="a.gif" width="32" height="16" alt="" border="0">)", kA,
            600},
           // A picture named twice counts twice.
           {R"(<img src=a.gif width=1 height=1><img src=a.gif width=1 height=1>)",
            R"(<IMG src="a.gif" width="1" height="1" alt="" border="0"><IMG src="a.gif" width="1" height="1" alt="" border="0">)",
            "", 1200},
       },
       // 17 x 600 + 1500 + 1200 = 12900 bytes; / 1024 = 12.598
       "12.60"},
      {"RetagAll",
       {"/r"},
       {
           {R"(<img src="a.gif" width=10 height=20>)",
            R"(<IMG src="a.gif" width="32" height="16" alt="" border="0">)", kA, 600},
           {R"(<img src="images/space.gif" width=1 height=1>)",
            R"(<IMG src="images/space.gif" width="1" height="1" alt="" border="0">)", "", 43},
           {R"(<img src="myspace.gif" width=5 height=5>)",
            R"(<IMG src="myspace.gif" width="5" height="5" alt="" border="0">)", "", 0},
           {R"(<img src="x.gif" width=10 height=20>)",
            R"(<IMG src="x.gif" width="10" height="20" alt="" border="0">)", kX, 0},
           {R"(<img src="images/space.gif">)",
            R"(<IMG src="images/space.gif" width="1" height="1" alt="" border="0">)", kSpace, 43},
       },
       // 600 + 43 + 43 = 686 bytes; / 1024 = 0.670
       "0.67"},
      {"AltFromName",
       {"/A"},
       {
           {R"(<img src="pics/b.gif" width=1 height=2>)",
            R"(<IMG src="pics/b.gif" width="1" height="2" alt="b" border="0">)", "", 0},
           {R"(<img src="../b.gif" width=1 height=1>)",
            R"(<IMG src="../b.gif" width="1" height="1" alt="b" border="0">)", "", 0},
           {R"(<img src="pics\b.gif" width=1 height=1>)",
            R"(<IMG src="pics\b.gif" width="1" height="1" alt="pics\b" border="0">)", "", 0},
           {R"(<img src="pics.old/b" width=1 height=1>)",
            R"(<IMG src="pics.old/b" width="1" height="1" alt="pics" border="0">)", "", 0},
           {R"(<img src="b" width=1 height=1>)",
            R"(<IMG src="b" width="1" height="1" alt="b" border="0">)", "", 0},
           {R"(<img src="Space.GIF" width=1 height=1>)",
            R"(<IMG src="Space.GIF" width="1" height="1" alt="" border="0">)", "", 0},
           {R"(<img src="space.jpg" width=1 height=1>)",
            R"(<IMG src="space.jpg" width="1" height="1" alt="" border="0">)", "", 0},
           {R"(<img src="myspace.gif" width=1 height=1>)",
            R"(<IMG src="myspace.gif" width="1" height="1" alt="myspace" border="0">)", "", 0},
           {R"(<img src="a.gif" alt="Logo" width=1 height=1>)",
            R"(<IMG src="a.gif" width="1" height="1" alt="Logo" border="0">)", "", 600},
           {R"(<img src="a.gif" alt="" width=1 height=1>)",
            R"(<IMG src="a.gif" width="1" height="1" alt="a" border="0">)", "", 600},
           {R"(<img width=1 height=1>)", R"(<IMG src="" width="1" height="1" alt="" border="0">)",
            "", 0},
           {R"(<img src="b.jpg">)",
            R"(<IMG src="b.jpg" width="640" height="480" alt="b" border="0">)", kB, 900},
           // A name ending in a dot loses just the dot.
           {R"(<img src="c." width=1 height=1>)",
            R"(<IMG src="c." width="1" height="1" alt="c" border="0">)", "", 0},
       },
       // 600 + 600 + 900 = 2100 bytes; / 1024 = 2.051
       "2.05"},
      {"RetagAllAndAltFromName",
       {"/a", "/R"},
       {
           {R"(<img src="a.gif" width=10 height=20>)",
            R"(<IMG src="a.gif" width="32" height="16" alt="a" border="0">)", kA, 600},
           {R"(<img src="images/space.gif" width=1 height=1>)",
            R"(<IMG src="images/space.gif" width="1" height="1" alt="" border="0">)", "", 43},
           {R"(<img src="b.jpg" alt="Photo" width=1 height=1 border=2>)",
            R"(<IMG src="b.jpg" width="640" height="480" alt="Photo" border="2">)", kB, 900},
       },
       // 600 + 43 + 900 = 1543 bytes; / 1024 = 1.507
       "1.51"},
      // A quote never closed: the tag, and the page after it, is the quoted value's, as a browser
      // reads it; nothing is rewritten. Each in a document of its own, since the open quote runs
      // on to the document's end.
      {"SingleQuoteLeftOpen",
       {},
       {{R"(<img src=a.gif width='10" height=20>)", R"(<img src=a.gif width='10" height=20>)", "",
         0}},
       "0.00"},
      {"DoubleQuoteLeftOpen",
       {},
       {{R"(<img src=a.gif alt=" width=1 height=2>)", R"(<img src=a.gif alt=" width=1 height=2>)",
         "", 0}},
       "0.00"},
      {"QuoteOpenAtTheTagsEnd",
       {},
       {{R"(<img src=a.gif width=1 height=2 title="x >)",
         R"(<img src=a.gif width=1 height=2 title="x >)", "", 0}},
       "0.00"},
  };
  return groups;
}

}  // namespace ostrabel::test
