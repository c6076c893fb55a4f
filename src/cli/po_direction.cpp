// The PO form's two directions: what differs from the .txt form's is the
// load or the encoding of the text side, its warnings, the names a batch
// gives, and the count of untranslated entries after an import.
#include <chrono>

#include "cli/direction.h"
#include "cli/command_line.h"
#include "cli/po_warnings.h"
#include "cli/path_warnings.h"
#include "cli/wording.h"
#include "console/version.h"
#include "fsutil/paths.h"
#include "tbl/po_format.h"

namespace strforge {
namespace {

// The template names its table by the source's file name, and its date is
// the time it was made, as gettext's own templates have it.
std::string EncodeTemplate(TTblFile& table, const FilePair& files) {
  const CodePage& page = *table.TxtCodePage;
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const PoTemplateHeader header{ExtractNamePart(files.source.str()), page.Name(),
                                "strforge " STRFORGE_PROJECT_VERSION, PoDate(now)};
  return table.EncodePot(page, header);
}

// "3 of 10 entries untranslated, 1 of them fuzzy: the original text kept".
std::string Untranslated(const TTblFile& table) {
  if (table.PoRead.untranslated == 0) return std::string();
  return Grouped(table.PoRead.untranslated) + " of " +
         Count(table.Items.size(), "entry", "entries") + " untranslated, " +
         Grouped(table.PoRead.fuzzy) + " of them fuzzy: the original text kept";
}

}  // namespace

// Both are the .txt form's directions with the text side changed. Those
// are initialized as constants, before any code runs, so they may be
// copied here.
const Direction kExportPo = [] {
  Direction d = kExport;
  d.check = [](std::string_view tbl, const TTblFile& table) {
    return PoExportWarnings(tbl, table.Items);
  };
  d.encode = &EncodeTemplate;
  d.batch_destination = [](const DestinationPath& dir, std::string_view rel) {
    return DestinationPath(IncludeTrailingBackslash(dir.str()) + std::string(rel) + ".pot");
  };
  return d;
}();

const Direction kImportPo = [] {
  Direction d = kImport;
  d.load = [](TTblFile& table, const SourcePath& po) {
    table.LoadPo(po.str(), *table.TxtCodePage);
  };
  d.check = [](std::string_view po, const TTblFile& table) {
    return PoImportWarnings(po, table.Items, table.PoRead.lines);
  };
  d.note = &Untranslated;
  // "a.tbl.po" and "a.tbl.pot" are written as "a.tbl"; other names stay.
  d.batch_destination = [](const DestinationPath& dir, std::string_view rel) {
    std::string tbl = IncludeTrailingBackslash(dir.str()) + std::string(rel);
    const size_t size = tbl.size();
    StripSuffix(tbl, ".pot");
    if (tbl.size() == size) StripSuffix(tbl, ".po");
    return DestinationPath(std::move(tbl));
  };
  d.batch_warning = [](const FilePair& files) {
    return EndsWithFolded(files.destination.str(), ".tbl")
               ? std::string()
               : NotATableWarning(files.source.str(), files.destination.str(), "*.tbl.po");
  };
  return d;
}();

}  // namespace strforge
