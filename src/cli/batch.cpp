#include "cli/batch.h"

#include <memory>
#include <vector>

#include "cli/command_line.h"
#include "cli/convert.h"
#include "cli/read_ahead.h"
#include "cli/warnings.h"
#include "fsutil/disk.h"
#include "fsutil/paths.h"
#include "fsutil/search.h"

namespace strforge {
namespace {

using Destination = std::string (*)(const std::string& dir, const std::string& rel);

std::string ExportDestination(const std::string& dir, const std::string& rel) {
  return IncludeTrailingBackslash(dir) + rel + ".txt";
}

std::string ImportDestination(const std::string& dir, const std::string& rel) {
  std::string destination = IncludeTrailingBackslash(dir) + rel;
  StripSuffix(destination, ".txt");
  return destination;
}

// What the search could not see, and a search that found nothing, are
// told before the first conversion.
void WarnAboutSearch(Disk& disk, const std::string& dir, const std::string& mask,
                     const std::vector<std::string>& found,
                     const std::vector<SearchGap>& gaps) {
  for (const SearchGap& gap : gaps) {
    const std::string reason = gap.error != 0 ? disk.ErrorText(gap.error) : std::string();
    WriteWarnings(gap.dir, {SearchGapWarning(gap, reason, disk.PathLimit())},
                  WarningAbout::Directory);
  }
  if (found.empty()) {
    WriteWarnings(dir, {NoMatchWarning(dir, mask, HasWildcards(dir))}, WarningAbout::Directory);
  }
}

// A source missing for the length of its path alone is told why.
void WarnIfTooLong(Disk& disk, const std::string& source) {
  if (source.size() > disk.PathLimit() && !disk.FileExists(source)) {
    WriteWarnings(source, {PathTooLongWarning(source, disk.PathLimit())});
  }
}

// A table's name ends in ".tbl", in any case.
bool EndsWithTbl(const std::string& path) {
  static const char kTbl[] = ".tbl";
  if (path.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    const char c = path[path.size() - 4 + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kTbl[i]) return false;
  }
  return true;
}

// How many conversions may be prepared ahead of the one being saved.
constexpr size_t kReadAheadWindow = 8;

// Gathers every match of the source below its directory first, then
// converts each one, so files written by this run are never picked up.
// The conversions happen one by one, in order, as they are reported; only
// their loads and encodings may be done ahead by other threads, which read
// and never write.
void ConvertTree(const std::string& source, const std::string& target,
                 Destination destination_of, bool is_export) {
  Disk& disk = RealDisk();
  const std::string dir = ExtractDirPart(source);
  const std::string mask = ExtractNamePart(source);
  std::vector<std::string> found;
  std::vector<SearchGap> gaps;
  FindFilesRecursive(disk, dir, mask, &found, NativePaths(), &gaps);
  WarnAboutSearch(disk, dir, mask, found, gaps);
  auto destination = [&](size_t k) { return destination_of(target, found[k].substr(dir.size())); };

  ReadAhead<PreparedConversion> ahead(
      found.size(), found.size() > 1 ? ReadAheadThreads() : 0, kReadAheadWindow,
      [&](size_t k) {
        return is_export ? PrepareExport(found[k]) : PrepareImport(destination(k), found[k]);
      });

  std::string ready_dir;
  for (size_t k = 0; k < found.size(); ++k) {
    const std::string& path = found[k];
    const std::string to = destination(k);
    // Files of one directory come in a row: one check serves them all. A
    // directory that could not be made is what that file's save fails
    // with; the next file of it tries again.
    std::string destination_dir = ExtractDirPart(to);
    DirectoryFailure failed;
    if (destination_dir != ready_dir) {
      ready_dir.clear();
      if (ForceDirectories(disk, destination_dir, NativePaths(), &failed)) {
        ready_dir = std::move(destination_dir);
      }
    }
    const DirectoryFailure* missing_directory = failed.dir.empty() ? nullptr : &failed;
    std::unique_ptr<PreparedConversion> prepared = ahead.Take(k);
    if (is_export) {
      ExportFile(path, to, prepared.get(), missing_directory);
    } else {
      if (!EndsWithTbl(to)) WriteWarnings(path, {NotATableWarning(path, to)});
      ImportFile(to, path, prepared.get(), missing_directory);
    }
    ahead.Recycle(std::move(prepared));
  }
}

}  // namespace

void StripSuffix(std::string& path, const std::string& suffix) {
  if (path.size() >= suffix.size() &&
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
    path.resize(path.size() - suffix.size());
  }
}

void ExportBatch(std::string tblPath, std::string txtPath) {
  tblPath = ExpandPath(RealDisk(), tblPath);
  txtPath = ExpandPath(RealDisk(), txtPath);
  if (!HasWildcards(tblPath)) {
    WarnIfTooLong(RealDisk(), tblPath);
    ExportFile(tblPath, txtPath);
    return;
  }
  ConvertTree(tblPath, txtPath, ExportDestination, true);
}

void ImportBatch(std::string tblPath, std::string txtPath) {
  tblPath = ExpandPath(RealDisk(), tblPath);
  txtPath = ExpandPath(RealDisk(), txtPath);
  if (!HasWildcards(txtPath)) {
    WarnIfTooLong(RealDisk(), txtPath);
    ImportFile(tblPath, txtPath);
    return;
  }
  ConvertTree(txtPath, tblPath, ImportDestination, false);
}

}  // namespace strforge
