#include "cli/failure_report.h"

#include <cstdio>
#include <cstdlib>

#include "cli/failure_wording.h"
#include "cli/process.h"
#include "console/console.h"

namespace strforge {

namespace {

constexpr size_t kReportBuffer = 1024;

// Memory exhausted is reported at this address.
void RaiseOutOfMemory() {}

}  // namespace

std::string FormatFailureReport(std::string_view class_name, std::string_view module,
                                uintptr_t offset, std::string_view message) {
  char address[32];
  std::snprintf(address, sizeof address, "%08llX", static_cast<unsigned long long>(offset));
  std::string text = "Exception ";
  text += class_name;
  text += " in module ";
  text += module;
  text += " at ";
  text += address;
  text += ".\n";
  text += message;
  if (text.size() > kReportBuffer - 1) text.resize(kReportBuffer - 1);
  return text;
}

Exception OutOfMemory() {
  return Exception(0, 0, "Out of memory", reinterpret_cast<const void*>(&RaiseOutOfMemory));
}

void ReportFailure(const Exception& failure, void (*before_report)(), bool explained) {
  try {
    FlushOutput();
  } catch (...) {
    // Standard output itself may be what failed; the report goes on.
  }
  // A string-table failure is explained in one line above the report, whose
  // own text stays the same for every one of them.
  const auto* table = dynamic_cast<const TblException*>(&failure);
  if (table && !explained) DiagnoseFailure(table->Failure);
  if (before_report) before_report();
  ShowFailureText(FormatFailureReport("Exception", ModulePathOf(failure.Address),
                                      ImageOffset(failure.Address), failure.Message));
  std::exit(1);
}

}  // namespace strforge
