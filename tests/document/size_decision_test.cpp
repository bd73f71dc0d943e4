// Which sizes a tag is written with, so the page shows its pictures as it did before.
#include "document/size_decision.h"

#include <gtest/gtest.h>

#include "support/fake_measure.h"

namespace ostrabel {
namespace {

// logo.png 500 x 73, wide.gif 3 x 2, flat.wmf 0 x 0, neg.wmf -7 x 5, images/space.gif 1 x 1; any
// other name cannot be measured.
test::FakeMeasure TableMeasure() {
  return test::FakeMeasure({{"logo.png", {500, 73, 0}},
                            {"wide.gif", {3, 2, 0}},
                            {"flat.wmf", {0, 0, 0}},
                            {"neg.wmf", {-7, 5, 0}},
                            {"images/space.gif", {1, 1, 0}}});
}

TEST(DecideSizes, KeepsWhatTheBrowserShows) {
  const struct {
    const char* width;  // as the tag gives it; "" when not given
    const char* height;
    bool retagAll;
    const char* src;
    const char* written;  // width|height
    int probes;
  } cases[] = {
      // Both given: kept, nothing measured.
      {"10", "20", false, "logo.png", "10|20", 0},
      {"100%", "auto", false, "gone.gif", "100%|auto", 0},
      // None given: the measured pair.
      {"", "", false, "logo.png", "500|73", 1},
      {"", "", false, "neg.wmf", "-7|5", 1},
      {"", "", false, "gone.gif", "|", 1},
      // One whole number given: kept, the other follows the proportions, half up.
      {"215", "", false, "logo.png", "215|31", 1},  // 31.39
      {"", "31", false, "logo.png", "212|31", 1},   // 212.3
      {"", "73", false, "logo.png", "500|73", 1},
      {"1", "", false, "wide.gif", "1|1", 1},  // 0.67
      {"3", "", false, "wide.gif", "3|2", 1},  // 2
      {"", "1", false, "wide.gif", "2|1", 1},  // 1.5 rounds up
      {"", "3", false, "wide.gif", "5|3", 1},  // 4.5 rounds up
      {"0215", "", false, "logo.png", "0215|31", 1},
      {"0", "", false, "logo.png", "0|0", 1},
      {"9223372036854775799", "", false, "wide.gif", "9223372036854775799|6148914691236517199", 1},
      // Anything else given: kept, the other stays as it was.
      {"100%", "", false, "logo.png", "100%|", 1},
      {"", "20em", false, "logo.png", "|20em", 1},
      {"+215", "", false, "logo.png", "+215|", 1},
      {"215.5", "", false, "logo.png", "215.5|", 1},
      {"99999999999999999999", "", false, "logo.png", "99999999999999999999|", 1},
      // No proportion to follow (an empty or mirrored picture): the other stays as it was.
      {"40", "", false, "flat.wmf", "40|", 1},
      {"40", "", false, "neg.wmf", "40|", 1},
      // Not measurable: whatever was given stays.
      {"215", "", false, "gone.png", "215|", 1},
      {"", "50", false, "gone.png", "|50", 1},
      // Measured anew under /r, both from the picture, unless it cannot be measured.
      {"10", "20", true, "logo.png", "500|73", 1},
      {"215", "", true, "logo.png", "500|73", 1},
      {"100", "50", true, "gone.gif", "100|50", 1},
      {"100%", "", true, "gone.gif", "100%|", 1},
      // A SPACE.GIF picture keeps its sizes under /r, and follows the rules without it.
      {"5", "6", true, "images/space.gif", "5|6", 0},
      {"4", "", true, "images/SPACE.GIF", "4|", 1},  // not found under that case here
      {"4", "", true, "images/space.gif", "4|4", 1},
  };
  for (const auto& c : cases) {
    test::FakeMeasure measure = TableMeasure();
    std::string width = "stale", height = "stale";
    const PictureName picture{c.src, c.src};
    DecideSizes(c.width, c.height, c.retagAll, c.src, &picture, measure, width, height);
    EXPECT_EQ(width + "|" + height, c.written)
        << c.src << " width=" << c.width << " height=" << c.height << (c.retagAll ? " /r" : "");
    EXPECT_EQ(static_cast<int>(measure.probed.size()), c.probes) << c.src << " width=" << c.width;
  }
}

// A picture the browser sizes itself (a <picture> with a <source>, a srcset by width) or whose
// folder is not known: what the tag gives stays, also under /r, and nothing is measured.
TEST(DecideSizes, NoPictureToMeasureKeepsWhatWasGiven) {
  const struct {
    const char* width;
    const char* height;
    bool retagAll;
  } cases[] = {{"", "", false}, {"215", "", false}, {"10", "20", true}, {"", "", true}};
  for (const auto& c : cases) {
    test::FakeMeasure measure = TableMeasure();
    std::string width = "stale", height = "stale";
    DecideSizes(c.width, c.height, c.retagAll, "logo.png", nullptr, measure, width, height);
    EXPECT_EQ(width + "|" + height, std::string(c.width) + "|" + c.height);
    EXPECT_TRUE(measure.probed.empty());
  }
}

}  // namespace
}  // namespace ostrabel
