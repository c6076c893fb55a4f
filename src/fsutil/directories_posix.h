// Descriptors of the directories that a thread's calls named last, so that
// the calls of a batch start from a directory already open instead of
// walking the whole path from the root for every look (at seven parts, a
// look by path costs about three times one from the directory).
#pragma once

#include <string>

namespace strforge::posix {

// Where a path is looked up: `dir` is a directory descriptor, or AT_FDCWD
// with `name` the whole path; `name` points into the path given.
struct At {
  int dir;
  const char* name;
};

// `path`, an absolute one, as a name within its directory, where a
// descriptor of that directory is kept (or can be opened now) and the name
// reaches exactly what the path does; else the path itself. The descriptor stays the
// thread's until a later call names two other directories.
At AtOf(const std::string& path);

}  // namespace strforge::posix
