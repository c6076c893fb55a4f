#include "cli/batch.h"

#include <memory>
#include <vector>

#include "cli/command_line.h"
#include "cli/convert.h"
#include "cli/read_ahead.h"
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
  std::vector<std::string> found;
  FindFilesRecursive(disk, dir, ExtractNamePart(source), &found);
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
    // Files of one directory come in a row: one check serves them all.
    std::string destination_dir = ExtractDirPart(to);
    if (destination_dir != ready_dir) {
      ForceDirectories(disk, destination_dir);
      ready_dir = std::move(destination_dir);
    }
    std::unique_ptr<PreparedConversion> prepared = ahead.Take(k);
    if (is_export) {
      ExportFile(path, to, prepared.get());
    } else {
      ImportFile(to, path, prepared.get());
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
    ExportFile(tblPath, txtPath);
    return;
  }
  ConvertTree(tblPath, txtPath, ExportDestination, true);
}

void ImportBatch(std::string tblPath, std::string txtPath) {
  tblPath = ExpandPath(RealDisk(), tblPath);
  txtPath = ExpandPath(RealDisk(), txtPath);
  if (!HasWildcards(txtPath)) {
    ImportFile(tblPath, txtPath);
    return;
  }
  ConvertTree(txtPath, tblPath, ImportDestination, false);
}

}  // namespace strforge
