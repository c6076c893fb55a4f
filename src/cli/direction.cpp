#include "cli/direction.h"

#include "cli/command_line.h"
#include "cli/table_warnings.h"
#include "cli/path_warnings.h"
#include "cli/wording.h"
#include "fsutil/paths.h"

namespace strforge {
namespace {

// Both directions run every step once and begin with the examination,
// which may end the conversion.
constexpr bool EveryStepOnce(const StepOrder& steps) {
  if (steps[0] != Step::kExamine) return false;
  for (size_t s = 0; s < kStepCount; ++s) {
    size_t seen = 0;
    for (Step step : steps) seen += static_cast<size_t>(step) == s ? 1 : 0;
    if (seen != 1) return false;
  }
  return true;
}

// An export encodes before it reports its load; its encoding cannot fail.
constexpr StepOrder kExportSteps = {
    Step::kExamine, Step::kLoad,         Step::kCheck, Step::kEncode,
    Step::kWarn,    Step::kReportLoaded, Step::kSave,  Step::kReportSaved,
};
// An import reports its load first: a table beyond the format fails to
// encode after the line that says it was read.
constexpr StepOrder kImportSteps = {
    Step::kExamine,      Step::kLoad,   Step::kCheck, Step::kWarn,
    Step::kReportLoaded, Step::kEncode, Step::kSave,  Step::kReportSaved,
};
static_assert(EveryStepOnce(kExportSteps) && EveryStepOnce(kImportSteps));

}  // namespace

// Made when the program is built, so that the PO directions, which start
// from copies of these two in another file, never copy them unmade.
constinit const Direction kExport = {
    .steps = kExportSteps,
    // The examination has found the file: the load does not look again.
    .load = [](TTblFile& table, const SourcePath& tbl) { table.LoadFoundTbl(tbl.str()); },
    .check = [](std::string_view tbl, const TTblFile& table) {
      return ExportWarnings(tbl, table.Items);
    },
    .encode = [](TTblFile& table, const FilePair&) { return table.EncodeTxt(); },
    .saves = TblForm::kTxt,
    .loaded_line = [](const FilePair& files) {
      return FormatReport("File \"%s\" was successful loaded.", {files.source.str()});
    },
    .saved_line = [](const FilePair& files, bool saved) {
      return FormatReport(saved ? "File \"%s\" was successful exported to \"%s\"."
                                : "File \"%s\" was saved with error to \"%s\".",
                          {files.source.str(), files.destination.str()});
    },
    .writes = [](const TTblFile& table) { return !table.Items.empty(); },
    .checked_line = [](const FilePair& files, bool writes, uint64_t bytes) {
      if (!writes) {
        return FormatReport("File \"%s\" has no entries: nothing would be exported to \"%s\".",
                            {files.source.str(), files.destination.str()});
      }
      return FormatReport("File \"%s\" would be exported to \"%s\" (", 
                          {files.source.str(), files.destination.str()}) +
             Count(bytes, "byte", "bytes") + ").";
    },
    .batch_destination = [](const DestinationPath& dir, std::string_view rel) {
      std::string txt = IncludeTrailingBackslash(dir.str());
      txt += rel;
      txt += ".txt";
      return DestinationPath(std::move(txt));
    },
    .batch_warning = [](const FilePair&) { return std::string(); },
};

constinit const Direction kImport = {
    .steps = kImportSteps,
    .load = [](TTblFile& table, const SourcePath& txt) { table.LoadTxt(txt.str()); },
    .check = [](std::string_view txt, const TTblFile& table) {
      return ImportWarnings(txt, table.Items, table.Findings);
    },
    .encode = [](TTblFile& table, const FilePair& files) {
      return table.EncodeTbl(files.destination.str());
    },
    // A .tbl file is written even for no entries.
    .saves = TblForm::kTbl,
    .loaded_line = [](const FilePair& files) {
      return FormatReport("File \"%s\" was successful imported.", {files.source.str()});
    },
    .saved_line = [](const FilePair& files, bool) {
      return FormatReport("File \"%s\" was successful saved.", {files.destination.str()});
    },
    // A .tbl file is written even for no entries.
    .writes = [](const TTblFile&) { return true; },
    .checked_line = [](const FilePair& files, bool, uint64_t bytes) {
      return FormatReport("File \"%s\" would be saved (", {files.destination.str()}) +
             Count(bytes, "byte", "bytes") + ").";
    },
    .batch_destination = [](const DestinationPath& dir, std::string_view rel) {
      std::string tbl = IncludeTrailingBackslash(dir.str());
      tbl += rel;
      StripSuffix(tbl, ".txt");
      return DestinationPath(std::move(tbl));
    },
    // A table's text is named for the table: "a.tbl.txt" for "a.tbl".
    .batch_warning = [](const FilePair& files) {
      return EndsWithFolded(files.destination.str(), ".tbl")
                 ? std::string()
                 : NotATableWarning(files.source.str(), files.destination.str());
    },
};

std::string FormatReport(std::string_view report, const std::vector<std::string_view>& paths) {
  size_t size = report.size();
  for (std::string_view path : paths) size += path.size();
  std::string line;
  line.reserve(size);
  size_t next = 0;
  size_t from = 0;
  for (size_t at = report.find("%s"); at != std::string_view::npos && next < paths.size();
       at = report.find("%s", from)) {
    line.append(report, from, at - from);
    line += paths[next++];
    from = at + 2;
  }
  line.append(report, from);
  return line;
}

void StripSuffix(std::string& path, const std::string& suffix) {
  if (path.size() >= suffix.size() &&
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
    path.resize(path.size() - suffix.size());
  }
}

}  // namespace strforge
