// The SVG reader on root elements written inline: the markup the scanner steps over or refuses,
// and files crafted to be huge, rootless or entity-laden. Sizes and rounding as Chromium shows
// them for files are held by browser_sizes_test.
#include "imaging/svg_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/picture_builders.h"

namespace ostrabel {
namespace {

// The opening of an SVG-namespace root, left unfinished after a space so each case appends its own
// attributes and the end of the tag.
const std::string kRoot = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";

// Reads the size from bytes held in memory; an empty optional is the reader's refusal or a file
// with no size to give.
std::optional<PictureSize> Read(const std::string& bytes) {
  MemoryByteSource source(bytes);
  return ReadSvgSize(source);
}

TEST(SvgReaderTest, MarkupAroundTheRoot) {
  struct Case {
    std::string name;
    std::string file;
    // An empty optional expects a refusal; in the character references case the width decodes to
    // 40, and the height, 2 followed by an ampersand, is no length, so the 150 fallback is
    // expected.
    std::optional<PictureSize> size;
  } cases[] = {
      {"self-closed", kRoot + "width='40' height='20'/>", PictureSize{40, 20}},
      {"closed at the end, comments after",
       kRoot + "width='40' height='20'><g/></svg>\n<!-- done --><?pi x?>\n", PictureSize{40, 20}},
      {"never closed", kRoot + "width='40' height='20'><g/>", std::nullopt},
      {"closed by another name", kRoot + "width='40' height='20'></svgx>", std::nullopt},
      {"prefixed root", "<a:svg xmlns:a='http://www.w3.org/2000/svg' width='4' height='2'/>",
       PictureSize{4, 2}},
      {"prefix bound elsewhere", "<a:svg xmlns='http://www.w3.org/2000/svg' width='4' height='2'/>",
       std::nullopt},
      {"other namespace", "<svg xmlns='http://www.w3.org/1999/xhtml' width='4' height='2'/>",
       std::nullopt},
      {"doctype with a subset and no entities",
       "<!DOCTYPE svg [<!-- ] > --><!ATTLIST svg x CDATA '>]'>]>" + kRoot +
           "width='4' height='2'/>",
       PictureSize{4, 2}},
      {"doctype declaring an entity", "<!DOCTYPE svg [<!ENTITY a 'b'>]>" + kRoot + "width='4'/>",
       std::nullopt},
      {"attributes not apart", kRoot + "width='4'height='2'/>", std::nullopt},
      {"attribute without quotes", kRoot + "width=4 height='2'/>", std::nullopt},
      {"'<' in a value", kRoot + "width='4<' height='2'/>", std::nullopt},
      {"undeclared entity", kRoot + "width='&w;' height='2'/>", std::nullopt},
      {"character references", kRoot + "width='&#52;&#x30;' height='2&amp;'/>",
       PictureSize{40, 150}},
      {"text before the root", "x" + kRoot + "width='4' height='2'/>", std::nullopt},
      {"two widths", kRoot + "width='4' width='8' height='2'/>", std::nullopt},
  };
  // Every case runs through its own source, and the name tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(Read(c.file), c.size) << c.name;
}

TEST(SvgReaderTest, LengthsAndTheViewBox) {
  struct Case {
    std::string attributes;
    // Units count at 96 pixels an inch and em or rem at 16, so 6pc and 101.6Q are both 96; 2.5
    // rounds up to 3 and 0.49 down to 0, which is refused; a width that does not parse falls back
    // to 300, and a viewBox scales the missing side, so width 80 with 40 by 30 gives height 60.
    std::optional<PictureSize> size;
  } cases[] = {
      {"width='1in' height='2.54cm'", PictureSize{96, 96}},
      {"width='72pt' height='6pc'", PictureSize{96, 96}},
      {"width='25.4mm' height='101.6Q'", PictureSize{96, 96}},
      {"width='2em' height='2REM'", PictureSize{32, 32}},
      {"width='2.5' height='3.49'", PictureSize{3, 3}},
      {"width='0.49' height='3'", std::nullopt},
      {"width='-4' height='3'", std::nullopt},
      {"width='2ex' height='3'", std::nullopt},
      {"width='10vw' height='3'", std::nullopt},
      {"width='calc(4px)' height='3'", std::nullopt},
      {"width='4 px' height='3'", PictureSize{300, 3}},
      {"width='50%' height='3'", PictureSize{300, 3}},
      {"width='80' viewBox='0 0 40 30'", PictureSize{80, 60}},
      {"height='30' viewBox='0,0,40,30'", PictureSize{40, 30}},
      {"width='80' viewBox='0 0 0 30'", PictureSize{80, 150}},
      {"viewBox='0 0 40 30'", std::nullopt},
      {"width='50%' viewBox='0 0 40 30'", std::nullopt},
      {"viewBox='0 0 40 30 5'", PictureSize{300, 150}},
      {"", PictureSize{300, 150}},
      {"width='33554432' height='1'", std::nullopt},
  };
  for (const Case& c : cases) {
    // Each attribute list is closed as a self-closed root, and the list itself labels a failure.
    EXPECT_EQ(Read(kRoot + c.attributes + "/>"), c.size) << c.attributes;
  }
}

TEST(SvgReaderTest, HugeAndRootlessFilesSettleWithinTheScan) {
  // Ten megabytes of comment and no root: the scan stops at its bound.
  const std::string rootless = "<!--" + std::string(10 << 20, 'x') + "-->";
  MemoryByteSource memory(rootless);
  // Wraps the memory source and records how far any read reached.
  test::CountingSource counted(memory);
  EXPECT_EQ(ReadSvgSize(counted), std::nullopt);
  // Reads may overshoot the scan bound by at most 4096 bytes.
  EXPECT_LE(counted.furthestEnd, kSvgScanBytes + 4096);
  // A root after a prologue longer than the scan is not looked for.
  EXPECT_EQ(Read(std::string(kSvgScanBytes, ' ') + kRoot + "width='4' height='2'/>"), std::nullopt);
  // The billion laughs: the entities are never expanded, the doctype refused.
  std::string laughs = "<!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'>";
  // Nine more entities, b to j, each holding ten ampersands, follow a; the case expects the
  // doctype refused, not expanded.
  for (char name = 'b'; name <= 'j'; ++name) {
    laughs += std::string("<!ENTITY ") + name + " '" + std::string(10, '&') + "'>";
  }
  EXPECT_EQ(Read(laughs + "]>" + kRoot + "width='4' height='2'>&j;</svg>"), std::nullopt);
}

TEST(SvgReaderTest, AnOrdinaryFileCostsItsStartAndItsEnd) {
  // A prolog, a root holding its size, one MiB of spaces, then the end tag the reader has to find.
  const std::string file = "<?xml version='1.0'?>\n" + kRoot + "width='40' height='20'>" +
                           std::string(1 << 20, ' ') + "</svg>\n";
  MemoryByteSource memory(file);
  test::CountingSource counted(memory);
  EXPECT_EQ(ReadSvgSize(counted), (PictureSize{40, 20}));
  // At most two 4096-byte blocks are asked for, the head and the end, not the MiB between.
  EXPECT_LE(counted.bytesAsked, 2u * 4096u);
  // Past the read bound, the end tag cannot be seen: a root that is not self-closed is left.
  test::HeadThenZerosSource huge(kRoot + "width='40' height='20'>", int64_t{20} << 20);
  // Twenty MiB of zeros follow an open root, so no end tag is within reach and no size comes out.
  EXPECT_EQ(ReadSvgSize(huge), std::nullopt);
  test::HeadThenZerosSource hugeClosed(kRoot + "width='40' height='20'/>", int64_t{20} << 20);
  // A self-closed root needs no end tag, so the same huge file still gives its size.
  EXPECT_EQ(ReadSvgSize(hugeClosed), (PictureSize{40, 20}));
}

}  // namespace
}  // namespace ostrabel
