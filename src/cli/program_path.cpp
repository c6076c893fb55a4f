/*
 * Builds a program's absolute path from the name it was started by, doing only string work itself
 * and leaving the look at the disk to the caller's `is_program`.
 */
#include "cli/program_path.h"

namespace strforge {
namespace {

// `name` below `dir`, and `dir` below the work directory when it is not
// absolute; the "./" steps are left out.
std::string Joined(std::string_view work_dir, std::string_view dir, std::string_view name) {
  std::string path;
  if (dir.empty() || dir.front() != '/') path = std::string(work_dir);
  for (std::string_view part : {dir, name}) {
    while (part.substr(0, 2) == "./") part.remove_prefix(2);
    if (part.empty() || part == ".") continue;
    if (!path.empty() && path.back() != '/') path += '/';
    path += part;
  }
  return path;
}

}  // namespace

std::string ProgramPath(std::string_view argv0, std::string_view work_dir,
                        std::string_view search_path,
                        const std::function<bool(const std::string&)>& is_program) {
  if (argv0.empty()) return "strforge";
  if (argv0.front() == '/') return std::string(argv0);
  if (argv0.find('/') != std::string_view::npos) {
    return work_dir.empty() ? std::string(argv0) : Joined(work_dir, "", argv0);
  }
  // `<=` lets an empty search path, or one that ends in a colon, still yield its last, empty
  // directory, which Joined turns into the work directory: "/bin:" has size 5, and `begin` is 5
  // after the first pass.
  for (size_t begin = 0; begin <= search_path.size();) {
    size_t end = search_path.find(':', begin);
    if (end == std::string_view::npos) end = search_path.size();
    const std::string path = Joined(work_dir, search_path.substr(begin, end - begin), argv0);
    // With no known work directory, a relative directory gives a relative path, which is skipped
    // before `is_program` sees it.
    if (!path.empty() && path.front() == '/' && is_program(path)) return path;
    begin = end + 1;
  }
  return std::string(argv0);
}

}  // namespace strforge
