#include "cli/convert.h"

#include "cli/diagnostics.h"
#include "cli/warnings.h"
#include "console/console.h"
#include "fsutil/disk.h"
#include "tbl/tbl_file.h"

namespace strforge {

std::string FormatReport(std::string_view report, const std::vector<std::string_view>& paths) {
  std::string line;
  size_t next = 0;
  for (size_t i = 0; i < report.size(); ++i) {
    if (report[i] == '%' && i + 1 < report.size() && report[i + 1] == 's' &&
        next < paths.size()) {
      line += paths[next++];
      ++i;
    } else {
      line += report[i];
    }
  }
  return line;
}

namespace {

// What was read ahead still holds when its source is the same file as it
// was then, and no save of this run has replaced or overwritten it since.
// A source gone or replaced meanwhile is converted as if nothing had been
// read ahead: reported missing, say.
bool StillCurrent(const PreparedConversion* ahead, const std::string& source) {
  if (!ahead) return false;
  Disk& disk = RealDisk();
  FileId now;
  return !disk.SavedOver(ahead->source) && disk.RegularFileIdentity(source, &now) &&
         now == ahead->source;
}

// An export from its load on: what the load revealed, then the save.
void FinishExport(TTblFile& table, const std::string& tblPath, const std::string& txtPath,
                  const std::vector<std::string>& warnings, const std::string& bytes,
                  const DirectoryFailure* missing_directory) {
  // What the load reveals is told before the next report line.
  WriteWarnings(tblPath, warnings);
  WriteLine(FormatReport("File \"%s\" was successful loaded.", {tblPath}));
  if (table.SaveTxtBytes(txtPath, bytes, missing_directory)) {
    WriteLine(FormatReport("File \"%s\" was successful exported to \"%s\".", {tblPath, txtPath}));
  } else {
    WriteLine(FormatReport("File \"%s\" was saved with error to \"%s\".", {tblPath, txtPath}));
  }
}

// An import from its load on. The bytes are made after the report line
// when they were not made ahead: a table beyond the format fails there.
void FinishImport(TTblFile& table, const std::string& tblPath, const std::string& txtPath,
                  const std::vector<std::string>& warnings, const std::string* bytes,
                  const DirectoryFailure* missing_directory) {
  WriteWarnings(txtPath, warnings);
  WriteLine(FormatReport("File \"%s\" was successful imported.", {txtPath}));
  if (bytes) {
    table.SaveTblBytes(tblPath, *bytes, missing_directory);
  } else {
    table.SaveTblBytes(tblPath, table.EncodeTbl(tblPath), missing_directory);
  }
  WriteLine(FormatReport("File \"%s\" was successful saved.", {tblPath}));
}

}  // namespace

std::unique_ptr<PreparedConversion> PrepareExport(const std::string& tblPath) {
  auto ahead = std::make_unique<PreparedConversion>();
  if (!RealDisk().RegularFileIdentity(tblPath, &ahead->source)) return nullptr;
  ahead->table = std::make_unique<TTblFile>();
  ahead->table->LoadTbl(tblPath);
  ahead->warnings = ExportWarnings(tblPath, ahead->table->Items);
  ahead->bytes = ahead->table->EncodeTxt();
  return ahead;
}

std::unique_ptr<PreparedConversion> PrepareImport(const std::string& tblPath,
                                                  const std::string& txtPath) {
  auto ahead = std::make_unique<PreparedConversion>();
  if (!RealDisk().RegularFileIdentity(txtPath, &ahead->source)) return nullptr;
  ahead->table = std::make_unique<TTblFile>();
  ahead->table->LoadTxt(txtPath);
  ahead->warnings = ImportWarnings(txtPath, ahead->table->Items);
  ahead->bytes = ahead->table->EncodeTbl(tblPath);
  return ahead;
}

void ExportFile(const std::string& tblPath, const std::string& txtPath,
                PreparedConversion* ahead, const DirectoryFailure* missing_directory) {
  if (StillCurrent(ahead, tblPath)) {
    FinishExport(*ahead->table, tblPath, txtPath, ahead->warnings, ahead->bytes,
                 missing_directory);
    return;
  }
  TTblFile table;
  if (!RealDisk().FileExists(tblPath)) {
    WriteLine(FormatReport("File \"%s\" not exist.", {tblPath}));
    return;
  }
  table.LoadTbl(tblPath);
  FinishExport(table, tblPath, txtPath, ExportWarnings(tblPath, table.Items), table.EncodeTxt(),
               missing_directory);
}

void ImportFile(const std::string& tblPath, const std::string& txtPath,
                PreparedConversion* ahead, const DirectoryFailure* missing_directory) {
  if (StillCurrent(ahead, txtPath)) {
    FinishImport(*ahead->table, tblPath, txtPath, ahead->warnings, &ahead->bytes,
                 missing_directory);
    return;
  }
  TTblFile table;
  if (!RealDisk().FileExists(txtPath)) {
    WriteLine(FormatReport("File \"%s\" not exist.", {txtPath}));
    return;
  }
  table.LoadTxt(txtPath);
  FinishImport(table, tblPath, txtPath, ImportWarnings(txtPath, table.Items), nullptr,
               missing_directory);
}

}  // namespace strforge
