/*
 * Checks how SplitCommandLine breaks a command line into arguments. Blanks, tabs and control bytes
 * below 32 separate arguments. Double quotes join text that has blanks into one argument and are
 * themselves dropped. A quoted pair with nothing inside adds no argument of its own, an open quote
 * runs to the end of the line, and bytes of 128 and above pass through as they are. An unquoted
 * argument is cut after 4096 characters.
 */
#include "common/command_line.h"

#include <gtest/gtest.h>

namespace ostrabel {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, Rules) {
  struct Case {
    std::string text;
    Args arguments;
  } cases[] = {
      {"ostrabel", {"ostrabel"}},
      {"  ostrabel \t /r  /A ", {"ostrabel", "/r", "/A"}},
      {"o x\"y z\"w", {"o", "xy zw"}},
      {"o \"/r\"", {"o", "/r"}},
      {"o /\"r\"", {"o", "/r"}},
      {"o \"\" *.htm", {"o", "*.htm"}},
      {"o \"\"\"\" x", {"o", "x"}},
      {"o \"my pages.htm\"", {"o", "my pages.htm"}},
      {"o \"unterminated rest", {"o", "unterminated rest"}},
      {"o \"", {"o"}},
      {std::string("o\x01x\x1Fy"), {"o", "x", "y"}},
      {"o \xE4\xFC.htm", {"o", "\xE4\xFC.htm"}},
      {"o a\"\"b", {"o", "ab"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.arguments) << c.text;
}

TEST(SplitCommandLine, ArgumentsEndAfter4096CharactersOutsideQuotes) {
  const std::string longArgument(5000, 'x');
  Args split = SplitCommandLine("o " + longArgument + " y");
  ASSERT_EQ(split.size(), 4u);
  EXPECT_EQ(split[1], std::string(4096, 'x'));
  // The 5000 x's come out as 4096 and then the remaining 904 (5000 - 4096), so the line gives four
  // arguments in all.
  EXPECT_EQ(split[2], std::string(904, 'x'));
  EXPECT_EQ(split[3], "y");
  // A quoted stretch is collected whole, even past the limit; the limit then ends the argument.
  const std::string quoted = "o x\"" + std::string(5000, 'q') + "\"z";
  split = SplitCommandLine(quoted);
  // The quoted 5000 q's stay with the x as one argument, already past 4096, so the z after the
  // closing quote starts a third.
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[1], "x" + std::string(5000, 'q'));
  EXPECT_EQ(split[2], "z");
}

}  // namespace
}  // namespace ostrabel
