// The entry: banner, command line, dispatch; every failure ends in the
// top-level report.
#include <new>

#include "cli/batch.h"
#include "cli/command_line.h"
#include "cli/diagnostics.h"
#include "cli/failure_report.h"
#include "cli/long_help.h"
#include "cli/process.h"
#include "cli/run_summary.h"
#include "cli/warnings.h"
#include "console/console.h"
#include "console/terminal.h"
#include "console/version.h"
#include "fsutil/disk.h"

using namespace strforge;

namespace {

const char kInvalidParameters[] =
    "Invalid console parameters. Type \"strforge.exe /?\" for help screen.";

// Any other failure of the library reaches the report with its own text.
void ReportOtherFailure() {}

// What the conversions did, for the summary and the exit code.
RunTally Tally;

// A batch ends with a summary line, and so does a single file's /check.
bool Summarized() { return Tally.batch() || (Options.check && Tally.started()); }

std::string SummaryLine() { return Tally.Summary(Options.check, WarningSummary()); }

// The line that ends the run: the summary, or the warnings' count.
void WriteRunSummary() {
  if (Summarized()) {
    WriteDiagnostic(SummaryLine());
  } else {
    WriteWarningSummary();
  }
}

// Between the line of a failure that stopped the run and its report.
void SummaryBeforeReport() {
  try {
    if (Summarized()) WriteDiagnosticAlone(SummaryLine());
  } catch (...) {
    // Out of memory: the report itself still follows.
  }
}

// Whether the exit code tells what happened (see CommandStyle).
bool OutcomeExitCodes() {
  return NativeCommands().outcome_exit_codes || Options.check || Options.strict ||
         Options.keep_going;
}

// The invalid-parameters line, where the system's callers look for it.
int RefuseCommandLine() {
  if (NativeCommands().outcome_exit_codes) {
    FlushOutput();
    WriteStandardError(std::string(kInvalidParameters) + "\n");
  } else {
    WriteText(kInvalidParameters);
  }
  return OutcomeExitCodes() ? 2 : 0;
}

// The run's exit code, for a run that ends without the failure report.
int Run() {
  // Reading the line prints nothing, so it may come before the banner.
  std::string refusal;
  std::vector<std::string> notes;
  const bool valid = ParseCommandLine(&refusal, &notes);
  if (Options.version) {
    WriteText(std::string("strforge " STRFORGE_PROJECT_VERSION) +
              NativeCommands().version_line_end);
    return 0;
  }
  if (!Options.quiet) ShowBanner();
  // A standard output that cannot be written fails here, before any file
  // is converted.
  FlushOutput();
  for (const std::string& note : notes) WriteDiagnostic(note);
  if (!valid) {
    // The reason above the line, so that the line is the last on the screen.
    if (!refusal.empty()) WriteDiagnostic(refusal);
    return RefuseCommandLine();
  }
  Reporter& reporter = StdReporter(Options.quiet);
  switch (ConvertMode) {
    case Export:
      ExportBatch(RealDisk(), reporter, SourcePath(TblPath), DestinationPath(TxtPath), Options,
                  &Tally);
      break;
    case Import:
      ImportBatch(RealDisk(), reporter, SourcePath(TxtPath), DestinationPath(TblPath), Options,
                  &Tally);
      break;
    case Help:
      if (Options.long_help) {
        ShowLongHelp();
      } else {
        ShowHelp();
      }
      break;
    case Invalid:
      return RefuseCommandLine();
  }
  return OutcomeExitCodes() && !Tally.AllConverted() ? 1 : 0;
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
    // one: a flush before every save would cost a write per file. On a
    // terminal, the lines after it go on from where its text ends.
    RealDisk().SetBeforeWriteThrough([](int descriptor, std::string_view bytes) {
      FlushOutput();
      FollowOutput(descriptor, bytes);
    });
    const int code = Run();
    FinishOutput();
    WriteWarningsLeftOut();
    WriteRunSummary();
    // With /keep, the report of the first failure comes last, once.
    if (Tally.first_failure()) {
      try {
        std::rethrow_exception(Tally.first_failure());
      } catch (const Exception& failure) {
        ReportFailure(failure, nullptr, true);
      }
    }
    return code;
  } catch (const Exception& failure) {
    ReportFailure(failure, &SummaryBeforeReport);
  } catch (const std::bad_alloc&) {
    ReportFailure(OutOfMemory(), &SummaryBeforeReport);
  } catch (const std::exception& failure) {
    ReportFailure(Exception(0, 0, failure.what(),
                            reinterpret_cast<const void*>(&ReportOtherFailure)),
                  &SummaryBeforeReport);
  }
  return 0;
}
