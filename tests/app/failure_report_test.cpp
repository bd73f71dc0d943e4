#include "app/failure_report.h"

#include <gtest/gtest.h>

namespace ostrabel {
namespace {

TEST(FormatFailureReport, PiecesInOrder) {
  EXPECT_EQ(FormatFailureReport("EInOutError", "Dateizugriff verweigert", "ostrabel", 0x1A2B),
            "Exception EInOutError in Modul ostrabel bei 00001A2B.\nDateizugriff verweigert.\r\n");
  // A message that ends with a full stop gets no second one; an empty one gets none.
  EXPECT_EQ(
      FormatFailureReport("EOutOfResources", "Systemressourcen erschöpft.", "o.exe", 0xFFFFFFFF),
      "Exception EOutOfResources in Modul o.exe bei FFFFFFFF.\nSystemressourcen erschöpft.\r\n");
  EXPECT_EQ(FormatFailureReport("EX", "", "m", 0), "Exception EX in Modul m bei 00000000.\n\r\n");
}

}  // namespace
}  // namespace ostrabel
