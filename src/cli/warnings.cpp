/*
 * Sorts each warning line into a kind by a phrase found in it, writes it or only counts it, and
 * keeps the totals for the end of the run. WriteWarnings passes every line through Shown, which
 * asks KindOf for the kind and looks up the paths that kind has already been written about. Two
 * function-local statics hold the state, one for the totals and one for the kinds, and both grow
 * until ResetWarningCount. The closing lines are built from these counts, so they are asked for
 * after the last warning.
 */
#include "cli/warnings.h"

#include <algorithm>
#include <array>
#include <set>

#include "cli/diagnostics.h"
#include "cli/wording.h"

namespace strforge {
namespace {

struct Tally {
  // Counts lines, while the sets count distinct paths: three lines about one file make "3 warnings
  // about 1 file".
  uint64_t lines = 0;
  std::set<std::string> files;
  std::set<std::string> directories;
};

Tally& TheTally() {
  static Tally tally;
  return tally;
}

// The kinds of warning, each told by words that only its lines hold, and
// what one path and many that have it are called in the count of those
// left out.
struct Kind {
  std::string_view words;
  std::string_view one;
  std::string_view many;
};
// The order matters: KindOf takes the first entry whose words occur in the line. The empty words
// of the last entry match everything, so it has to stay last. A warning whose wording changes
// without its phrase here falls into that last kind.
constexpr Kind kKinds[] = {
    {"but not a single CR", "file with LF line ends", "files with LF line ends"},
    {"that does not follow a CR", "file with a line feed that follows no CR",
     "files with a line feed that follows no CR"},
    {"which ends the entry", "file with a NUL byte inside a line",
     "files with a NUL byte inside a line"},
    {"which ends the text", "file with a NUL byte at the start of a line",
     "files with a NUL byte at the start of a line"},
    {", the byte-order mark of ", "file that begins with a byte-order mark",
     "files that begin with a byte-order mark"},
    {"the UTF-8 form of U+FFFD", "file with EF BF BD, the UTF-8 form of U+FFFD",
     "files with EF BF BD, the UTF-8 form of U+FFFD"},
    {"which an import turns into a byte", "file with text that an import turns into a byte",
     "files with text that an import turns into a byte"},
    {"after decoding, and the .tbl gets", "file with escape text left after decoding",
     "files with escape text left after decoding"},
    {"which the tool refuses to read back", "file with an empty entry",
     "files with an empty entry"},
    {"is empty: its line vanishes", "file whose last entry is empty",
     "files whose last entry is empty"},
    {"the .txt is written empty", "file whose only entry is empty",
     "files whose only entry is empty"},
    {"a name that does not end in .tbl", "file written under a name without .tbl",
     "files written under a name without .tbl"},
    {"bytes this build can open", "path too long to open", "paths too long to open"},
    {"cannot list this directory", "directory that cannot be listed",
     "directories that cannot be listed"},
    {"so nothing was converted", "source that was not converted",
     "sources that were not converted"},
    {"is written as a file of this name", "destination written as a file",
     "destinations written as files"},
    {"", "path with other warnings", "paths with other warnings"},  // no words above
};
constexpr size_t kKindCount = std::size(kKinds);
// The line that counts the rest of a file's lines of the kind before it.
constexpr std::string_view kMoreOfTheKind = " like these, up to ";

struct KindTally {
  std::set<std::string> shown;  // the first kWarnedPathsPerKind paths
  uint64_t left_out = 0;        // the paths after them
  std::string last_left_out;    // a path's lines come one after another
};

struct Kinds {
  std::array<KindTally, kKindCount> tallies;
  std::string last_path;
  // Until a line has been sorted this is the kind at the end of the table.
  size_t last_kind = kKindCount - 1;
};

Kinds& TheKinds() {
  static Kinds kinds;
  return kinds;
}

// The kind of a warning line about `path`, by its words after the path.
size_t KindOf(std::string_view path, std::string_view line) {
  Kinds& kinds = TheKinds();
  // The head is cut off so that a path holding one of the phrases cannot decide the kind. The min
  // covers a line shorter than its head, for which remove_prefix would be undefined.
  line.remove_prefix(std::min(line.size(), WarningHead(path).size()));
  // A line that counts the rest takes the kind of the line sorted before it, provided that was
  // about the same path. The lines of a path therefore have to arrive in their order.
  if (path == kinds.last_path && line.find(kMoreOfTheKind) != std::string_view::npos) {
    return kinds.last_kind;
  }
  size_t kind = 0;
  // The bound stops the search at the last index, so the result is a valid index into the tallies
  // even when no phrase matches.
  while (kind + 1 < kKindCount && line.find(kKinds[kind].words) == std::string_view::npos) {
    ++kind;
  }
  kinds.last_path = path;
  kinds.last_kind = kind;
  return kind;
}

// Whether the line is written, or only counted: its kind has been written
// about kWarnedPathsPerKind other paths.
bool Shown(std::string_view path, std::string_view line) {
  // KindOf remembers what it sorted, so it runs once for every line, written or not.
  KindTally& tally = TheKinds().tallies[KindOf(path, line)];
  const std::string key(path);
  // A path that was let through keeps all its lines of this kind, even after the limit is reached
  // by others.
  if (tally.shown.count(key) > 0) return true;
  if (tally.shown.size() < kWarnedPathsPerKind) {
    tally.shown.insert(key);
    return true;
  }
  // Several lines of one path count once: an eleventh path with three lines of a kind adds 1, not
  // 3.
  if (tally.last_left_out != key) {
    ++tally.left_out;
    tally.last_left_out = key;
  }
  return false;
}

}  // namespace

std::string WarningHead(std::string_view path) { return PrintablePath(path) + ": warning: "; }

void WriteWarnings(std::string_view path, const std::vector<std::string>& lines,
                   WarningAbout about) {
  // Returns before the path is entered, so a path without warnings is not among those the summary
  // counts.
  if (lines.empty()) return;
  for (const std::string& line : lines) {
    if (Shown(path, line)) WriteDiagnostic(line);
  }
  Tally& tally = TheTally();
  // Lines that were not written count too. With 12 files of one LF warning each, ten lines are
  // written, the line for the rest says 2 more files, and the summary says 12 warnings about 12
  // files.
  tally.lines += lines.size();
  (about == WarningAbout::File ? tally.files : tally.directories).emplace(path);
}

std::string WarningSummary() {
  const Tally& tally = TheTally();
  // A count above zero means that at least one set has a path, since WriteWarnings raises both
  // together; the text after "about" is then never blank.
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

std::vector<std::string> WarningsLeftOut() {
  std::vector<std::string> lines;
  // The lines come in the order of the table, not of the run. A path left out under two kinds is
  // counted in both.
  for (size_t kind = 0; kind < kKindCount; ++kind) {
    const uint64_t left_out = TheKinds().tallies[kind].left_out;
    if (left_out == 0) continue;
    // Count puts the number first, so "more" is joined to both forms: "1 more file with LF line
    // ends", "2 more files with LF line ends".
    lines.push_back("warning: and " +
                    Count(left_out, std::string("more ") + std::string(kKinds[kind].one),
                          std::string("more ") + std::string(kKinds[kind].many)));
  }
  return lines;
}

void WriteWarningsLeftOut() {
  for (const std::string& line : WarningsLeftOut()) WriteDiagnostic(line);
}

void ResetWarningCount() {
  TheTally() = Tally();
  TheKinds() = Kinds();
}

}  // namespace strforge
