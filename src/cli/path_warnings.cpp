/*
 * Words the warnings about paths as strings and returns them; the caller finds the condition,
 * decides that a warning is due and passes in the flags, sizes or system error behind it. Each
 * function starts from WarningHead with the path concerned, then adds a statement and, where the
 * arguments allow, a hint. The functions share no state, so they can be called in any order.
 */
#include "cli/path_warnings.h"

#include "cli/warnings.h"
#include "cli/wording.h"

namespace strforge {

std::string NoMatchWarning(std::string_view dir, std::string_view mask, bool dir_has_wildcards,
                           bool slash_in_name) {
  std::string line = WarningHead(dir) + "no path in this directory or below it matches \"" +
                     PrintablePath(mask) + "\", so nothing was converted";
  // At most one hint is added, the first that fits, so the order of the tests is the order of
  // priority. The mask "data*.tbl" gets the last hint and "*.tbl" gets none; the empty() test must
  // come first because front() needs a character.
  if (slash_in_name) {
    line += "; this build separates the parts of a path with \"\\\", and a \"/\" is part of "
            "a name: write the source with \"\\\", as in \"game\\data\\*.tbl\"";
  } else if (dir_has_wildcards) {
    line += "; a wildcard works only in the last part of the source";
  } else if (!mask.empty() && mask.front() != '*') {
    line += "; the mask is matched against the whole path, so begin it with \"*\"";
  }
  return line;
}

std::string SearchGapWarning(const SearchGap& gap, std::string_view reason, size_t path_limit) {
  // A nonzero error takes precedence: too_long is then left out of the line, since the directory
  // was not listed as a whole.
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

std::string SourceIsADirectoryWarning(std::string_view path, bool exporting, char separator) {
  std::string dir(path);
  // The separator is added only where it is missing, so a directory given with or without it leads
  // to the same example. An empty path stays empty, which keeps back() from being called on it.
  if (!dir.empty() && dir.back() != separator) dir += separator;
  return WarningHead(path) + "this is a directory, not a file, so nothing was converted; a mask "
         "converts the files below it, as in \"" + PrintablePath(dir) +
         (exporting ? "*.tbl" : "*.tbl.txt") + "\"";
}

std::string MissingSourceWarning(std::string_view path, std::string_view reason, int error) {
  std::string line = WarningHead(path) + "there is no file to convert here";
  const std::string said = OneLine(reason);
  if (!said.empty()) line += ": " + said;
  if (error != 0) line += " (system error " + std::to_string(error) + ")";
  return line + ", so nothing was converted";
}

std::string FileNotDirectoryWarning(std::string_view destination, bool exporting,
                                    char separator) {
  // The quotes are advised only where "/" separates, because a Unix shell would otherwise expand
  // the wildcard before the program sees the mask.
  return WarningHead(destination) +
         "nothing is there by this name, and it has no \".\", so it is written as a file of "
         "this name, not a directory; to convert a tree into a directory, give a mask as the "
         "source" + (separator == '/' ? ", in quotes" : "") + ", as in: " +
         TreeExample(exporting, separator);
}

std::string PathTooLongWarning(std::string_view path, size_t path_limit) {
  // The length is in bytes, so a character of several bytes counts several times. Nothing is
  // compared here: the caller has to know that the path exceeds the limit.
  return WarningHead(path) + "the path is " + Grouped(path.size()) +
         " bytes long, longer than the " + Grouped(path_limit) + " bytes this build can open";
}

}  // namespace strforge
