// Which picture a browser shows for an IMG, and where its file is: each row as Chromium 156
// resolved and chose it (scripts/domcheck, and pages loaded by hand).
#include "document/shown_picture.h"

#include <gtest/gtest.h>

namespace ostrabel {
namespace {

// The cases expect three kinds of result. A folder relative to the page has its slashes made
// forward, its dot segments resolved and everything after its last slash dropped. A href that
// leaves no folder, such as "pics" with no slash or "a/b/../../", is the page's own folder. Any
// href with a scheme, a leading slash or a leading double slash is Elsewhere, with an empty
// Folder.
TEST(ReadBase, TheFolderOfABaseHref) {
  using Kind = PictureBase::Kind;
  const struct {
    const char* href;  // decoded
    Kind where;
    const char* folder;
  } cases[] = {
      {"pics/", Kind::Folder, "pics/"},
      {"./pics/", Kind::Folder, "pics/"},
      {" pics/ ", Kind::Folder, "pics/"},
      {"pics\\", Kind::Folder, "pics/"},
      {"pics/index.html", Kind::Folder, "pics/"},
      {"pics/?q=1#f", Kind::Folder, "pics/"},
      {"shared/../pics/", Kind::Folder, "pics/"},
      {"../up/", Kind::Folder, "../up/"},
      {"p\ni\tcs/", Kind::Folder, "pics/"},
      // The page's own folder.
      {"pics", Kind::Page, ""},
      {"", Kind::Page, ""},
      {"#x", Kind::Page, ""},
      {"?", Kind::Page, ""},
      {"a/b/../../", Kind::Page, ""},
      // Absolute or external.
      {"http://127.0.0.1:9/", Kind::Elsewhere, ""},
      {"file:///tmp/", Kind::Elsewhere, ""},
      {"/pics/", Kind::Elsewhere, ""},
      {"//host/pics/", Kind::Elsewhere, ""},
  };
  // Kind and folder are both checked on every row, so a Page or Elsewhere result must also leave
  // Folder empty.
  for (const auto& c : cases) {
    const PictureBase base = ReadBase(c.href);
    EXPECT_EQ(base.Where, c.where) << c.href;
    EXPECT_EQ(base.Folder, c.folder) << c.href;
  }
}

// Each row gives the candidate the browser takes at density 1. A candidate with no descriptor
// counts as 1x, so "b.png 2x, d.png" yields d.png. Any odd descriptor drops its candidate, such as
// an upper-case X, a sign, two descriptors, or a space before the x. A comma inside a URL does not
// split it, so "b.png,c.png 2x" is a single 2x candidate and leaves no density-1 candidate.
TEST(ParseSourceSet, CandidatesAsTheBrowserParsesThem) {
  const struct {
    const char* srcset;
    bool byWidth;
    const char* density1;  // nullptr: none
  } cases[] = {
      {"b.png", false, "b.png"},
      {"b.png 1x", false, "b.png"},
      {"b.png 1.0x", false, "b.png"},
      {"b.png 1e0x", false, "b.png"},
      {"b.png .1e1x", false, "b.png"},
      {"b.png 01x", false, "b.png"},
      {"b.png 1.00000000000000000001x", false, "b.png"},
      {" ,b.png 1x", false, "b.png"},
      {"b.png 1x,c.png 2x", false, "b.png"},
      {"b.png 2x, d.png", false, "d.png"},
      {"b.png  1x , d.png 1x", false, "b.png"},
      {"b.png 1x,,d.png", false, "b.png"},
      {"a,, 2x", false, "a"},
      // Candidates the parser drops: the src is then the one of density 1.
      {"b.png 1X", false, nullptr},
      {"b.png 1.x", false, nullptr},
      {"b.png +1x", false, nullptr},
      {"b.png 1x 1x", false, nullptr},
      {"b.png -1x", false, nullptr},
      {"b.png 1 x", false, nullptr},
      {"b.png (1x)", false, nullptr},
      {"b.png 1x 100h", false, nullptr},
      {"b.png,c.png 2x", false, nullptr},
      {"b.png 2x", false, nullptr},
      // Widths: the browser sizes the picture from `sizes`.
      {"b.png 10w", true, nullptr},
      {"b.png 1x, d.png 100w", true, "b.png"},
      {"x 100w 50h", true, nullptr},
  };
  // ByWidth is checked on every row, but Density1 only where a candidate of density 1 is expected.
  // A single width descriptor sets ByWidth even when a 1x candidate is also found.
  for (const auto& c : cases) {
    const SourceSet set = ParseSourceSet(c.srcset);
    EXPECT_EQ(set.ByWidth, c.byWidth) << c.srcset;
    EXPECT_EQ(set.HasDensity1, c.density1 != nullptr) << c.srcset;
    if (c.density1) {
      EXPECT_EQ(set.Density1, c.density1) << c.srcset;
    }
  }
}

// The rows expect the following. A srcset candidate of density 1 replaces both the written src and
// the path. A srcset with only 2x candidates keeps the src. An empty src with no 1x candidate, a
// srcset by width, or a picture with a source gives Sized. A base that is Elsewhere gives
// Elsewhere. Otherwise the path is resolved from the base folder, so "../a.gif" under "pics/"
// becomes "a.gif" while "/a.gif" stays as written.
TEST(ChooseShownPicture, ThePictureAndItsFile) {
  using Kind = ShownPicture::Kind;
  // A default base behaves as the page's own folder: "a.gif" resolves to "a.gif".
  const PictureBase none;
  const PictureBase pics = ReadBase("pics/");
  const PictureBase elsewhere = ReadBase("http://example.com/");
  const struct {
    const char* src;  // decoded; written the same
    const char* srcset;
    bool inPictureWithSource;
    // A reference to one of the three bases above, which outlive the table.
    const PictureBase& base;
    Kind what;
    const char* written;
    const char* path;
  } cases[] = {
      {"a.gif", nullptr, false, none, Kind::Measured, "a.gif", "a.gif"},
      {" a.gif\n", nullptr, false, none, Kind::Measured, " a.gif\n", "a.gif"},
      {"x/../a.gif", nullptr, false, none, Kind::Measured, "x/../a.gif", "a.gif"},
      {"../a.gif", nullptr, false, none, Kind::Measured, "../a.gif", "../a.gif"},
      {"", nullptr, false, none, Kind::Measured, "", ""},
      {"a.gif", nullptr, false, pics, Kind::Measured, "a.gif", "pics/a.gif"},
      {"./a.gif", nullptr, false, pics, Kind::Measured, "./a.gif", "pics/a.gif"},
      {"../a.gif", nullptr, false, pics, Kind::Measured, "../a.gif", "a.gif"},
      {"/a.gif", nullptr, false, pics, Kind::Measured, "/a.gif", "/a.gif"},
      {"b.png?v=2", nullptr, false, pics, Kind::Measured, "b.png?v=2", "pics/b.png?v=2"},
      {"a.gif", nullptr, false, elsewhere, Kind::Elsewhere, "a.gif", "a.gif"},
      {"a.gif", "b.png 1x", false, none, Kind::Measured, "b.png", "b.png"},
      {"a.gif", "b.png 1x", false, pics, Kind::Measured, "b.png", "pics/b.png"},
      {"a.gif", "b.png 2x", false, none, Kind::Measured, "a.gif", "a.gif"},
      {"", "b.png 2x", false, none, Kind::Sized, "", ""},
      {"a.gif", "b.png 400w", false, none, Kind::Sized, "a.gif", "a.gif"},
      {"a.gif", nullptr, true, none, Kind::Sized, "a.gif", "a.gif"},
  };
  for (const auto& c : cases) {
    ShownPicture shown;
    // The path is seeded with a leftover value, so each row shows the call overwrites it, even
    // when the expected path is empty.
    shown.Path = "left over";
    // The same text goes in as both the decoded src and the written src. The presence of a srcset
    // is passed apart from its text, so the rows with no srcset test that path and not an empty
    // srcset.
    ChooseShownPicture(c.src, c.src, c.srcset != nullptr, c.srcset ? c.srcset : "",
                       c.inPictureWithSource, c.base, shown);
    EXPECT_EQ(shown.What, c.what) << c.src << " | " << (c.srcset ? c.srcset : "-");
    EXPECT_EQ(shown.Written, c.written) << c.src;
    EXPECT_EQ(shown.Path, c.path) << c.src;
  }
}

}  // namespace
}  // namespace ostrabel
