// The entry: banner, command line, dispatch; every failure ends in the
// top-level report.
#include <new>

#include "cli/batch.h"
#include "cli/command_line.h"
#include "cli/diagnostics.h"
#include "cli/failure_report.h"
#include "cli/process.h"
#include "cli/warnings.h"
#include "console/console.h"
#include "console/terminal.h"
#include "fsutil/disk.h"

using namespace strforge;

namespace {

const char kInvalidParameters[] =
    "Invalid console parameters. Type \"strforge.exe /?\" for help screen.";

// Any other failure of the library reaches the report with its own text.
void ReportOtherFailure() {}

void Run() {
  ShowBanner();
  // A standard output that cannot be written fails here, before any file
  // is converted.
  FlushOutput();
  std::string refusal;
  if (!ParseCommandLine(&refusal)) {
    // The reason above the line, so that the line is the last on the screen.
    if (!refusal.empty()) WriteDiagnostic(refusal);
    WriteText(kInvalidParameters);
    return;
  }
  switch (ConvertMode) {
    case Export:
      ExportBatch(RealDisk(), StdReporter(), SourcePath(TblPath), DestinationPath(TxtPath));
      break;
    case Import:
      ImportBatch(RealDisk(), StdReporter(), SourcePath(TxtPath), DestinationPath(TblPath));
      break;
    case Help:
      ShowHelp();
      break;
    case Invalid:
      WriteText(kInvalidParameters);
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  StartProcess();
  SetMainArguments(argc, argv);
  try {
    StandardOutput();  // takes the standard-output handle before anything is printed
    // A save through one of the process's own descriptors (/dev/stdout and
    // the like) comes after the lines printed before it. Only such a save
    // needs the flush, and only the disk finds out that a destination is
    // one: a flush before every save would cost a write per file.
    RealDisk().SetBeforeWriteThrough(FlushOutput);
    Run();
    FinishOutput();
    WriteWarningSummary();
  } catch (const Exception& failure) {
    ReportFailure(failure);
  } catch (const std::bad_alloc&) {
    ReportFailure(OutOfMemory());
  } catch (const std::exception& failure) {
    ReportFailure(Exception(0, 0, failure.what(),
                            reinterpret_cast<const void*>(&ReportOtherFailure)));
  }
  return 0;
}
