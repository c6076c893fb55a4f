#include "cli/convert.h"

#include "cli/diagnostics.h"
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

void ExportFile(const std::string& tblPath, const std::string& txtPath) {
  TTblFile table;
  if (!RealDisk().FileExists(tblPath)) {
    WriteLine(FormatReport("File \"%s\" not exist.", {tblPath}));
    return;
  }
  table.LoadTbl(tblPath);
  // What the load reveals is told before the next report line.
  for (const std::string& warning : ExportWarnings(tblPath, table.Items)) WriteDiagnostic(warning);
  WriteLine(FormatReport("File \"%s\" was successful loaded.", {tblPath}));
  if (table.SaveTxt(txtPath)) {
    WriteLine(FormatReport("File \"%s\" was successful exported to \"%s\".", {tblPath, txtPath}));
  } else {
    WriteLine(FormatReport("File \"%s\" was saved with error to \"%s\".", {tblPath, txtPath}));
  }
}

void ImportFile(const std::string& tblPath, const std::string& txtPath) {
  TTblFile table;
  if (!RealDisk().FileExists(txtPath)) {
    WriteLine(FormatReport("File \"%s\" not exist.", {txtPath}));
    return;
  }
  table.LoadTxt(txtPath);
  for (const std::string& warning : ImportWarnings(txtPath, table.Items)) WriteDiagnostic(warning);
  WriteLine(FormatReport("File \"%s\" was successful imported.", {txtPath}));
  table.SaveTbl(tblPath);
  WriteLine(FormatReport("File \"%s\" was successful saved.", {tblPath}));
}

}  // namespace strforge
