#include "fsutil/search.h"

#include <algorithm>

#include "fsutil/paths.h"
#include "fsutil/wildcard.h"

namespace strforge {
namespace {

struct Search {
  Disk& disk;
  const std::string& mask;
  std::vector<std::string>* list;
  const PathStyle& style;
  std::vector<SearchGap>* gaps;
  // The directories from the searched one down to the current one; a link
  // that leads to one of them would repeat the walk forever.
  std::vector<FileId> chain;

  // `dir` ends with the separator.
  void Walk(const std::string& dir) {
    std::vector<DirEntry> entries;
    SysError error = 0;
    if (!disk.ListDirectory(dir, &entries, &error)) {
      if (gaps) gaps->push_back({dir, error, 0});
      return;
    }
    const size_t limit = disk.PathLimit();
    size_t too_long = 0;
    for (const DirEntry& entry : entries) {
      std::string candidate = dir + entry.name;
      if (entry.is_dir) {
        if (entry.name == "." || entry.name == "..") continue;
        candidate += style.separator;
        Enter(candidate);  // one too long to list is a gap of its own
      }
      if (WildcardMatch(candidate, mask, style)) {
        if (!entry.is_dir && candidate.size() > limit) ++too_long;
        list->push_back(std::move(candidate));
      }
    }
    if (too_long > 0 && gaps) gaps->push_back({dir, 0, too_long});
  }

  void Enter(const std::string& dir) {
    FileId id;
    if (!disk.DirectoryIdentity(dir, &id)) {
      // Without an identity, the system's limit on the length of a path
      // still ends any loop.
      Walk(dir);
      return;
    }
    if (std::find(chain.begin(), chain.end(), id) != chain.end()) return;
    chain.push_back(id);
    Walk(dir);
    chain.pop_back();
  }
};

}  // namespace

void FindFilesRecursive(Disk& disk, const std::string& dir,
                        const std::string& mask,
                        std::vector<std::string>* list,
                        const PathStyle& style, std::vector<SearchGap>* gaps) {
  Search search{disk, mask, list, style, gaps, {}};
  search.Enter(IncludeTrailingBackslash(dir, style));
}

}  // namespace strforge
