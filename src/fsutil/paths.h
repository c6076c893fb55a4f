// Splitting and joining paths, making them absolute against the work
// directory, and creating a directory with its parents. The names say
// "backslash" after the Windows spelling; in POSIX style they mean "/".
#pragma once

#include <string>

#include "fsutil/disk.h"
#include "fsutil/path_style.h"

namespace strforge {

// The path with a separator appended unless it ends with one already; an
// empty path gives the separator alone.
std::string IncludeTrailingBackslash(const std::string& path,
                                     const PathStyle& style = NativePaths());
// The path without its last byte when that is a separator; one at most.
std::string ExcludeTrailingBackslash(const std::string& path,
                                     const PathStyle& style = NativePaths());

// The path up to and including its last delimiter (the separator, and ':'
// with drive letters); empty when it holds none.
std::string ExtractDirPart(const std::string& path,
                           const PathStyle& style = NativePaths());
// The rest of the path after its last delimiter; the whole path when it
// holds none.
std::string ExtractNamePart(const std::string& path,
                            const PathStyle& style = NativePaths());

// Windows: "X:\" and anything behind it. POSIX: a leading "/".
bool IsAbsolutePath(const std::string& path,
                    const PathStyle& style = NativePaths());

// The current directory with a trailing separator. When the system cannot
// give it, "." and the separator, so that relative paths stay relative
// instead of landing in the root.
std::string WorkDirectory(Disk& disk, const PathStyle& style = NativePaths());

// An absolute path stays as it is; any other is put behind the work
// directory byte for byte, nothing normalised.
std::string ExpandPath(Disk& disk, const std::string& path,
                       const PathStyle& style = NativePaths());

// True when the path names an existing directory.
bool DirectoryExists(Disk& disk, const std::string& path);

// A directory that could not be created, and the system's reason.
struct DirectoryFailure {
  std::string dir;
  SysError error = 0;
};

// Creates the directory and every missing parent, from the top down. True
// when it exists afterwards or the climb reached the root (Windows: a path
// shorter than "X:\"); false for an empty or parentless relative path and
// when a creation fails, after which nothing deeper is tried: then that
// directory and the reason go to *failed, when given. One that another
// process made meanwhile is no failure.
bool ForceDirectories(Disk& disk, const std::string& dir,
                      const PathStyle& style = NativePaths(),
                      DirectoryFailure* failed = nullptr);

}  // namespace strforge
