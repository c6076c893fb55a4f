#include "cli/warnings.h"

#include <set>

#include "cli/diagnostics.h"
#include "cli/wording.h"

namespace strforge {
namespace {

struct Tally {
  uint64_t lines = 0;
  std::set<std::string> files;
  std::set<std::string> directories;
};

Tally& TheTally() {
  static Tally tally;
  return tally;
}

}  // namespace

std::string WarningHead(std::string_view path) { return PrintablePath(path) + ": warning: "; }

void WriteWarnings(std::string_view path, const std::vector<std::string>& lines,
                   WarningAbout about) {
  if (lines.empty()) return;
  for (const std::string& line : lines) WriteDiagnostic(line);
  Tally& tally = TheTally();
  tally.lines += lines.size();
  (about == WarningAbout::File ? tally.files : tally.directories).emplace(path);
}

std::string WarningSummary() {
  const Tally& tally = TheTally();
  if (tally.lines == 0) return std::string();
  std::string about;
  if (!tally.files.empty()) about = Count(tally.files.size(), "file", "files");
  if (!tally.directories.empty()) {
    if (!about.empty()) about += " and ";
    about += Count(tally.directories.size(), "directory", "directories");
  }
  return Count(tally.lines, "warning", "warnings") + " about " + about;
}

void WriteWarningSummary() {
  const std::string summary = WarningSummary();
  if (!summary.empty()) WriteDiagnostic(summary);
}

void ResetWarningCount() { TheTally() = Tally(); }

std::string NoMatchWarning(std::string_view dir, std::string_view mask, bool dir_has_wildcards) {
  std::string line = WarningHead(dir) + "no path in this directory or below it matches \"" +
                     PrintablePath(mask) + "\", so nothing was converted";
  if (dir_has_wildcards) {
    line += "; a wildcard works only in the last part of the source";
  } else if (!mask.empty() && mask.front() != '*') {
    line += "; the mask is matched against the whole path, so begin it with \"*\"";
  }
  return line;
}

std::string SearchGapWarning(const SearchGap& gap, std::string_view reason, size_t path_limit) {
  if (gap.error != 0) {
    std::string line = WarningHead(gap.dir) + "cannot list this directory";
    const std::string said = OneLine(reason);
    if (!said.empty()) line += ": " + said;
    line += " (system error " + std::to_string(gap.error) +
            "), so nothing in it or below it is converted";
    return line;
  }
  return WarningHead(gap.dir) +
         Count(gap.too_long, "file here that matches has a path",
               "files here that match have paths") +
         " longer than the " + Grouped(path_limit) +
         " bytes this build can open, so they are reported missing";
}

std::string NotATableWarning(std::string_view source, std::string_view destination,
                             std::string_view mask) {
  return WarningHead(source) + "it is written as \"" + PrintablePath(destination) +
         "\", a name that does not end in .tbl, so it is probably not a string table's "
         "text; a mask such as \"" + std::string(mask) + "\" leaves such files out";
}

std::string PathTooLongWarning(std::string_view path, size_t path_limit) {
  return WarningHead(path) + "the path is " + Grouped(path.size()) +
         " bytes long, longer than the " + Grouped(path_limit) + " bytes this build can open";
}

}  // namespace strforge
