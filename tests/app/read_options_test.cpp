#include "app/read_options.h"

#include <gtest/gtest.h>

namespace ostrabel {
namespace {

using Args = std::vector<std::string>;

TEST(ReadOptions, FlagsMasksHelpVersionAndUnknownOptions) {
  // Flags in the order r, a, s, n; the masks joined by '|'.
  struct Case {
    Args arguments;
    Action action;
    const char* flags;
    const char* masks;
    const char* unknown = "";
  } cases[] = {
      {{}, Action::kRun, "----", ""},
      {{"/r"}, Action::kRun, "r---", ""},
      {{"/R", "/a"}, Action::kRun, "ra--", ""},
      {{"/A", "/A"}, Action::kRun, "-a--", ""},
      {{"/s"}, Action::kRun, "--s-", ""},
      {{"/N", "/S", "site/*.html"}, Action::kRun, "--sn", "site/*.html"},
      {{"/n", "/r", "/a"}, Action::kRun, "ra-n", ""},
      // The slash forms keep their old reading: anything but the four and "/?" is a mask.
      {{"/ra"}, Action::kRun, "----", "/ra"},
      {{"/sn"}, Action::kRun, "----", "/sn"},
      {{"/x"}, Action::kRun, "----", "/x"},
      {{"/?x"}, Action::kRun, "----", "/?x"},
      {{"/r "}, Action::kRun, "----", "/r "},
      {{"/?"}, Action::kShowHelp, "----", ""},
      {{"/r", "/?", "x.htm"}, Action::kShowHelp, "r---", ""},
      // Every name is a mask, in the order given.
      {{"one.htm", "Two.HTM"}, Action::kRun, "----", "one.htm|Two.HTM"},
      {{"b.htm", "/r", "a.htm", "b.htm"}, Action::kRun, "r---", "b.htm|a.htm|b.htm"},
      // The Unix forms.
      {{"-r"}, Action::kRun, "r---", ""},
      {{"-s", "-a"}, Action::kRun, "-as-", ""},
      {{"-rn", "x.htm"}, Action::kRun, "r--n", "x.htm"},
      {{"-nsar"}, Action::kRun, "rasn", ""},
      {{"-h"}, Action::kShowHelp, "----", ""},
      {{"-rh"}, Action::kShowHelp, "----", ""},
      {{"--help", "-x"}, Action::kShowHelp, "----", ""},
      {{"--version", "x.htm"}, Action::kShowVersion, "----", ""},
      {{"--", "-r", "/a", "--", "--help"}, Action::kRun, "----", "-r|/a|--|--help"},
      {{"-n", "--"}, Action::kRun, "---n", ""},
      // Unknown dash arguments end the reading; case counts, as on Unix.
      {{"-x"}, Action::kUnknownOption, "----", "", "-x"},
      {{"-R"}, Action::kUnknownOption, "----", "", "-R"},
      {{"-rx"}, Action::kUnknownOption, "----", "", "-rx"},
      {{"-"}, Action::kUnknownOption, "----", "", "-"},
      {{"--verbose"}, Action::kUnknownOption, "----", "", "--verbose"},
      {{"---"}, Action::kUnknownOption, "----", "", "---"},
      {{"--Help"}, Action::kUnknownOption, "----", "", "--Help"},
      {{"x.htm", "-q", "--help"}, Action::kUnknownOption, "----", "x.htm", "-q"},
  };
  for (const auto& c : cases) {
    Options options;
    const Command command = ReadOptions(c.arguments, options);
    const std::string where = testing::PrintToString(c.arguments);
    EXPECT_EQ(command.action, c.action) << where;
    EXPECT_EQ(command.unknown, c.unknown) << where;
    if (c.action == Action::kShowHelp) continue;  // nothing read before it has any effect
    const std::string flags = {options.RetagAll ? 'r' : '-', options.AltFromName ? 'a' : '-',
                               options.WithSubfolders ? 's' : '-', options.ShowOnly ? 'n' : '-'};
    EXPECT_EQ(flags, c.flags) << where;
    std::string masks;
    for (const std::string& mask : options.FileMasks) {
      if (!masks.empty()) masks += '|';
      masks += mask;
    }
    EXPECT_EQ(masks, c.masks) << where;
  }
}

}  // namespace
}  // namespace ostrabel
