#include "app/read_options.h"

#include <gtest/gtest.h>

namespace ostrabel {
namespace {

using Args = std::vector<std::string>;

TEST(ReadOptions, FlagsMaskAndHelp) {
  struct Case {
    Args arguments;
    Action action;
    bool retagAll, altFromName;
    const char* mask;
  } cases[] = {
      {{}, Action::kRun, false, false, "*.htm?"},
      {{"/r"}, Action::kRun, true, false, "*.htm?"},
      {{"/R", "/a"}, Action::kRun, true, true, "*.htm?"},
      {{"/A", "/A"}, Action::kRun, false, true, "*.htm?"},
      {{"-r"}, Action::kRun, false, false, "-r"},
      {{"/ra"}, Action::kRun, false, false, "/ra"},
      {{"/x"}, Action::kRun, false, false, "/x"},
      {{"/?x"}, Action::kRun, false, false, "/?x"},
      {{"/r "}, Action::kRun, false, false, "/r "},
      {{"one.htm", "Two.HTM"}, Action::kRun, false, false, "Two.HTM"},
      {{"/?"}, Action::kShowHelp, false, false, "*.htm?"},
      {{"/r", "/?", "x.htm"}, Action::kShowHelp, true, false, "*.htm?"},
  };
  for (const auto& c : cases) {
    Options options;
    EXPECT_EQ(ReadOptions(c.arguments, options), c.action);
    if (c.action == Action::kShowHelp) continue;  // nothing read before it has any effect
    EXPECT_EQ(options.RetagAll, c.retagAll);
    EXPECT_EQ(options.AltFromName, c.altFromName);
    EXPECT_EQ(options.FileMask, c.mask);
  }
}

}  // namespace
}  // namespace ostrabel
