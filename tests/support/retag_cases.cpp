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
           // A browser reads an image tag as img.
           {R"(<image src="a.gif">)",
            R"(<IMG src="a.gif" width="32" height="16" alt="" border="0">)", kA, 600},
           {R"(< img src="a.gif">)", R"(< img src="a.gif">)", "", 0},
           // Only IMG is IMG: other names that begin with the three letters stay as they are.
           {R"(<imgx src="a.gif">)", R"(<imgx src="a.gif">)", "", 0},
           {R"(<IMGSRC=a.gif>)", R"(<IMGSRC=a.gif>)", "", 0},
           {R"(<img src="a.gif" alt="it's">)",
            R"(<IMG src="a.gif" width="32" height="16" alt="it's" border="0">)", kA, 600},
           // Each quote character pairs with its own kind only.
           {R"(<img alt="it's" src="a.gif">)",
            R"(<IMG src="a.gif" width="32" height="16" alt="it's" border="0">)", kA, 600},
           // A '>' inside quotes is part of the value.
           {R"(<img alt="a>b" src="a.gif">)",
            R"(<IMG src="a.gif" width="32" height="16" alt="a>b" border="0">)", kA, 600},
           {R"(<img src=a.gif><img src=b.jpg>)",
            R"(<IMG src="a.gif" width="32" height="16" alt="" border="0"><IMG src="b.jpg" width="640" height="480" alt="" border="0">)",
            kA + kB, 1500},
           {R"(a < b <img src=a.gif>)",
            R"(a < b <IMG src="a.gif" width="32" height="16" alt="" border="0">)", kA, 600},
           {R"(<!-- <img src=a.gif> -->)",
            R"(<!-- <IMG src="a.gif" width="32" height="16" alt="" border="0"> -->)", kA, 600},
           // Signs without partners change nothing.
           {R"(a > b < c)", R"(a > b < c)", "", 0},
           // A tab separates attributes as a blank does.
           {"<img\tsrc=a.gif>", R"(<IMG src="a.gif" width="32" height="16" alt="" border="0">)", kA,
            600},
           // A picture named twice counts twice.
           {R"(<img src=a.gif width=1 height=1><img src=a.gif width=1 height=1>)",
            R"(<IMG src="a.gif" width="1" height="1" alt="" border="0"><IMG src="a.gif" width="1" height="1" alt="" border="0">)",
            "", 1200},
       },
       // 19 x 600 + 1500 + 1200 = 14100 bytes; / 1024 = 13.770
       "13.77"},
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
      // A tag the document's end cuts off is dropped by a browser, and left alone.
      {"TagLeftOpen", {}, {{R"(<p><img src="a.gif")", R"(<p><img src="a.gif")", "", 0}}, "0.00"},
      // The picture the browser shows is the one measured, the probe line naming it as the tag
      // writes it: character references decoded, blanks around the name dropped, a srcset's
      // candidate of density 1. A picture the browser sizes itself (a <picture> with a <source>,
      // a srcset by width, densities without 1x and no src) keeps its sizes and is not measured;
      // its src is counted.
      {"ShownPicture",
       {},
       {
           {R"(<img src="&#97;.gif">)",
            R"(<IMG src="&#97;.gif" width="32" height="16" alt="" border="0">)",
            "  &#97;.gif (32 x 16)\r\n", 600},
           {R"(<img src="a&period;gif" alt="&lt;A&gt;">)",
            R"(<IMG src="a&period;gif" width="32" height="16" alt="&lt;A&gt;" border="0">)",
            "  a&period;gif (32 x 16)\r\n", 600},
           {R"(<img src=" a.gif&#10;">)",
            R"(<IMG src=" a.gif&#10;" width="32" height="16" alt="" border="0">)",
            "   a.gif&#10; (32 x 16)\r\n", 600},
           {R"(<img src="a.gif" srcset="b.jpg 1x">)",
            R"(<IMG src="a.gif" width="640" height="480" alt="" border="0" srcset="b.jpg 1x">)", kB,
            900},
           {R"(<img src="a.gif" srcset="b.jpg 2x, images/space.gif 0.5x">)",
            R"(<IMG src="a.gif" width="32" height="16" alt="" border="0" srcset="b.jpg 2x, images/space.gif 0.5x">)",
            kA, 600},
           {R"(<img srcset="b.jpg 2x">)",
            R"(<IMG src="" width="" height="" alt="" border="0" srcset="b.jpg 2x">)", "", 0},
           {R"(<img src="a.gif" srcset="b.jpg 640w" sizes="50vw">)",
            R"(<IMG src="a.gif" width="" height="" alt="" border="0" srcset="b.jpg 640w" sizes="50vw">)",
            "", 600},
           {R"(<picture><source srcset="b.jpg"><img src="a.gif"></picture>)",
            R"(<picture><source srcset="b.jpg"><IMG src="a.gif" width="" height="" alt="" border="0"></picture>)",
            "", 600},
           {R"(<picture><img src="a.gif"></picture>)",
            R"(<picture><IMG src="a.gif" width="32" height="16" alt="" border="0"></picture>)", kA,
            600},
       },
       // 600 + 600 + 600 + 900 + 600 + 600 + 600 + 600 = 5100 bytes; / 1024 = 4.980
       "4.98"},
      // Under /r too.
      {"ShownPictureRetagAll",
       {"/r"},
       {
           {R"(<img src="a.gif" width=10 height=20 srcset="b.jpg 640w">)",
            R"(<IMG src="a.gif" width="10" height="20" alt="" border="0" srcset="b.jpg 640w">)", "",
            600},
           {R"(<picture><source srcset="b.jpg"><img src="a.gif" width=1 height=2></picture>)",
            R"(<picture><source srcset="b.jpg"><IMG src="a.gif" width="1" height="2" alt="" border="0"></picture>)",
            "", 600},
           {R"(<img src="a.gif" width=10 height=20 srcset="b.jpg 1x">)",
            R"(<IMG src="a.gif" width="640" height="480" alt="" border="0" srcset="b.jpg 1x">)", kB,
            900},
       },
       // 600 + 600 + 900 = 2100 bytes; / 1024 = 2.051
       "2.05"},
      // A relative <base href> names the folder of the pictures after it; the tag and the probe
      // line keep the name as written.
      {"Base",
       {},
       {{R"(<base href="images/"><img src="space.gif">)",
         R"(<base href="images/"><IMG src="space.gif" width="1" height="1" alt="" border="0">)",
         "  space.gif (1 x 1)\r\n", 43}},
       "0.04"},
      // An absolute or external base: the picture is elsewhere, its sizes are kept.
      {"BaseElsewhere",
       {},
       {{R"(<base href="http://example.com/pics/"><img src="a.gif" width=5>)",
         R"(<base href="http://example.com/pics/"><IMG src="a.gif" width="5" height="" alt="" border="0">)",
         "", 600}},
       "0.59"},
      // An IMG before the base: a browser may take its picture from either folder.
      {"ImgBeforeBase",
       {},
       {{R"(<img src="space.gif"><base href="images/">)",
         R"(<IMG src="space.gif" width="" height="" alt="" border="0"><base href="images/">)", "",
         0}},
       "0.00"},
  };
  return groups;
}

}  // namespace ostrabel::test
