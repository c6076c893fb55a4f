#include "cli/batch.h"

#include <vector>

#include "cli/command_line.h"
#include "cli/convert.h"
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

// Gathers every match of the source below its directory first, then
// converts each one, so files written by this run are never picked up.
void ConvertTree(const std::string& source, const std::string& target,
                 Destination destination_of, bool is_export) {
  Disk& disk = RealDisk();
  const std::string dir = ExtractDirPart(source);
  std::vector<std::string> found;
  FindFilesRecursive(disk, dir, ExtractNamePart(source), &found);
  std::string ready_dir;
  for (const std::string& path : found) {
    const std::string destination = destination_of(target, path.substr(dir.size()));
    // Files of one directory come in a row: one check serves them all.
    std::string destination_dir = ExtractDirPart(destination);
    if (destination_dir != ready_dir) {
      ForceDirectories(disk, destination_dir);
      ready_dir = std::move(destination_dir);
    }
    if (is_export) {
      ExportFile(path, destination);
    } else {
      ImportFile(destination, path);
    }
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
