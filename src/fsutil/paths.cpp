/*
 * Splits and joins paths as the given style spells them, and makes missing directories. The
 * splitting functions work on the text alone, while those that take a Disk ask it for the current
 * directory or what exists. ForceDirectories climbs with the same splitting functions, so its idea
 * of a parent is theirs.
 */
#include "fsutil/paths.h"

#include <vector>

#include "fsutil/wildcard.h"

namespace strforge {
namespace {

// With drive letters ':' delimits too, so "C:name" splits into "C:" and "name". The closing NUL is
// needed because find_last_of takes a C string.
size_t LastDelimiter(const std::string& path, const PathStyle& style) {
  const char delimiters[] = {style.separator, ':', '\0'};
  return style.drive_letters ? path.find_last_of(delimiters)
                             : path.rfind(style.separator);
}

}  // namespace

std::string IncludeTrailingBackslash(const std::string& path,
                                     const PathStyle& style) {
  if (!path.empty() && path.back() == style.separator) return path;
  return path + style.separator;
}

std::string ExcludeTrailingBackslash(const std::string& path,
                                     const PathStyle& style) {
  if (!path.empty() && path.back() == style.separator)
    return path.substr(0, path.size() - 1);
  return path;
}

// The delimiter stays with the directory part, so this and ExtractNamePart joined give the path
// back.
std::string ExtractDirPart(const std::string& path, const PathStyle& style) {
  size_t cut = LastDelimiter(path, style);
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string ExtractNamePart(const std::string& path, const PathStyle& style) {
  size_t cut = LastDelimiter(path, style);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool IsAbsolutePath(const std::string& path, const PathStyle& style) {
  if (!style.drive_letters) return !path.empty() && path[0] == style.separator;
  // Asks for a drive, a colon and a separator: "C:dir" and "\dir" count as relative.
  const std::string drive_root = {'?', ':', style.separator, '*'};
  return WildcardMatch(path, drive_root, style);
}

std::string WorkDirectory(Disk& disk, const PathStyle& style) {
  std::string dir = disk.CurrentDirectory();
  if (dir.empty()) dir = ".";
  return IncludeTrailingBackslash(dir, style);
}

std::string ExpandPath(Disk& disk, const std::string& path,
                       const PathStyle& style) {
  if (IsAbsolutePath(path, style)) return path;
  return IncludeTrailingBackslash(WorkDirectory(disk, style), style) + path;
}

bool DirectoryExists(Disk& disk, const std::string& path) {
  return disk.DirectoryExists(path);
}

bool ForceDirectories(Disk& disk, const std::string& dir,
                      const PathStyle& style, DirectoryFailure* failed) {
  // Climb until something exists (or the root is reached), noting what is
  // missing; then create it from the top down. A long path costs a vector,
  // not a deep recursion.
  std::vector<std::string> missing;
  std::string path = dir;
  for (;;) {
    // Tested before the separator is stripped: "/" becomes empty only below and counts as the
    // root, while a path already empty here gives false with *failed unset.
    if (path.empty()) return false;
    path = ExcludeTrailingBackslash(path, style);
    // A drive root is "C:" once stripped, two characters long, and is never created.
    const bool at_root = style.drive_letters ? path.size() < 3 : path.empty();
    if (at_root || DirectoryExists(disk, path)) break;
    std::string parent = ExtractDirPart(path, style);
    // "dir:" is its own directory part, so without this stop the climb would never end.
    if (parent == path) break;
    missing.push_back(std::move(path));
    path = std::move(parent);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    SysError error = 0;
    // A directory that someone else made since the climb makes the call fail, yet serves as well.
    if (disk.MakeDirectory(*it, &error) || DirectoryExists(disk, *it)) continue;
    if (failed) *failed = {*it, error};
    return false;
  }
  return true;
}

}  // namespace strforge
