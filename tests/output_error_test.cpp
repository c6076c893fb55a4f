/*
 * Checks the wording for output error numbers, and that raising different numbers gives exceptions
 * that carry their own code and text but share one address.
 */
#include "console/output_error.h"

#include <gtest/gtest.h>

#include "base/exception.h"

namespace strforge {
namespace {

TEST(OutputErrorTest, MessagesByNumber) {
  // Numbers without wording of their own, zero and negatives included, fall back to "I/O error N".
  const std::pair<int, const char*> cases[] = {
      {2, "File not found"},     {3, "Invalid filename"},  {4, "Too many open files"},
      {5, "File access denied"}, {100, "End of file"},     {101, "Disk full"},
      {0, "I/O error 0"},        {32, "I/O error 32"},     {105, "I/O error 105"},
      {-1, "I/O error -1"},      {232, "I/O error 232"},
  };
  for (const auto& [number, message] : cases) EXPECT_EQ(OutputErrorMessage(number), message);
}

Exception Raised(int number) {
  try {
    RaiseOutputError(number);
  } catch (const Exception& e) {
    return e;
  }
  // Reached only when nothing was thrown: code 9 and the null address then fail the checks below.
  return Exception(9, 0, "not raised", nullptr);
}

TEST(OutputErrorTest, EveryFailureIsOneExceptionAtOneAddress) {
  Exception full = Raised(101);
  Exception pipe = Raised(32);
  EXPECT_EQ(full.Category, 0);
  EXPECT_EQ(full.ErrorCode, 101u);
  EXPECT_EQ(full.Message, "Disk full");
  EXPECT_EQ(pipe.ErrorCode, 32u);
  EXPECT_EQ(pipe.Message, "I/O error 32");
  EXPECT_NE(full.Address, nullptr);
  EXPECT_EQ(full.Address, pipe.Address);
}

}  // namespace
}  // namespace strforge
