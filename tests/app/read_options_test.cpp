#include "app/read_options.h"

#include <gtest/gtest.h>

namespace ostrabel {
namespace {

using Args = std::vector<std::string>;

TEST(ReadOptions, FlagsMaskAndHelp) {
  // Flags in the order r, a, s, n.
  struct Case {
    Args arguments;
    Action action;
    const char* flags;
    const char* mask;
  } cases[] = {
      {{}, Action::kRun, "----", "*.htm?"},
      {{"/r"}, Action::kRun, "r---", "*.htm?"},
      {{"/R", "/a"}, Action::kRun, "ra--", "*.htm?"},
      {{"/A", "/A"}, Action::kRun, "-a--", "*.htm?"},
      {{"/s"}, Action::kRun, "--s-", "*.htm?"},
      {{"/N", "/S", "site/*.html"}, Action::kRun, "--sn", "site/*.html"},
      {{"/n", "/r", "/a"}, Action::kRun, "ra-n", "*.htm?"},
      {{"-r"}, Action::kRun, "----", "-r"},
      {{"/ra"}, Action::kRun, "----", "/ra"},
      {{"/sn"}, Action::kRun, "----", "/sn"},
      {{"-s"}, Action::kRun, "----", "-s"},
      {{"/x"}, Action::kRun, "----", "/x"},
      {{"/?x"}, Action::kRun, "----", "/?x"},
      {{"/r "}, Action::kRun, "----", "/r "},
      {{"one.htm", "Two.HTM"}, Action::kRun, "----", "Two.HTM"},
      {{"/?"}, Action::kShowHelp, "----", "*.htm?"},
      {{"/r", "/?", "x.htm"}, Action::kShowHelp, "r---", "*.htm?"},
  };
  for (const auto& c : cases) {
    Options options;
    EXPECT_EQ(ReadOptions(c.arguments, options), c.action);
    if (c.action == Action::kShowHelp) continue;  // nothing read before it has any effect
    const std::string flags = {options.RetagAll ? 'r' : '-', options.AltFromName ? 'a' : '-',
                               options.WithSubfolders ? 's' : '-', options.ShowOnly ? 'n' : '-'};
    EXPECT_EQ(flags, c.flags) << testing::PrintToString(c.arguments);
    EXPECT_EQ(options.FileMask, c.mask) << testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace ostrabel
