#include "cli/failure_report.h"

#include <gtest/gtest.h>

#include <string>

namespace strforge {
namespace {

// The address is the offset in eight upper-case hexadecimal digits, padded
// with zeros; the offsets are chosen for their letters, so that the format
// is seen whatever address a real failure happens to have.
TEST(FailureReportTest, ShowsTheOffsetInEightUpperCaseHexDigits) {
  const struct {
    uintptr_t offset;
    const char* shown;
  } cases[] = {
      {0, "00000000"},
      {0x9, "00000009"},
      {0x1a2b, "00001A2B"},
      {0xabcdef12, "ABCDEF12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFailureReport("Exception", "C:\\games\\strforge.exe", c.offset,
                                  "Vexmoor TBL file exception"),
              std::string("Exception Exception in module C:\\games\\strforge.exe at ") + c.shown +
                  ".\nVexmoor TBL file exception");
  }
}

// The report fits a buffer of 1,024 bytes with its terminating NUL; a
// longer one loses its end.
TEST(FailureReportTest, CutsALongReportToFitItsBuffer) {
  // 30 bytes stand before the module and 14 between it and the message.
  const std::string fits(1023 - 30 - 14 - 1, 'm');
  const std::string whole = FormatFailureReport("Exception", fits, 0x10, "x");
  EXPECT_EQ(whole, "Exception Exception in module " + fits + " at 00000010.\nx");
  EXPECT_EQ(whole.size(), 1023u);
  EXPECT_EQ(FormatFailureReport("Exception", fits, 0x10, "xy"), whole);
  const std::string module(2000, 'm');
  EXPECT_EQ(FormatFailureReport("Exception", module, 0x10, "message"),
            "Exception Exception in module " + module.substr(0, 1023 - 30));
}

}  // namespace
}  // namespace strforge
