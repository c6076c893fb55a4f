#include "cli/command_line.h"

#include "cli/wording.h"
#include "fsutil/paths.h"

namespace strforge {

const char* const CommandKeys[3] = {"/E", "/I", "/?"};

TConvertMode ConvertMode = Invalid;
std::string TblPath;
std::string TxtPath;

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The keys of a POSIX tool; any other argument that begins with "-" is a
// path.
struct DashKey {
  const char* text;
  TConvertMode mode;
};
constexpr DashKey kDashKeys[] = {
    {"-e", Export}, {"-i", Import}, {"-?", Help}, {"-h", Help}, {"--help", Help},
};

// The mode a key selects, or -1 when the argument is no key.
int KeyIndex(std::string_view argument, const CommandStyle& style) {
  for (int i = 0; i < 3; ++i) {
    if (SameFolded(argument, CommandKeys[i])) return i;
  }
  if (style.dash_keys) {
    for (const DashKey& key : kDashKeys) {
      if (SameFolded(argument, key.text)) return key.mode;
    }
  }
  return -1;
}

// The form that keeps a mask from the shell, for the mode in use.
std::string QuotedMaskHint(TConvertMode mode) {
  return mode == Import ? "quote it, as in: strforge /i 'dir/*.txt' destination"
                        : "quote it, as in: strforge /e 'dir/*.tbl' destination";
}

bool IsBlank(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

}  // namespace

bool EndsWithFolded(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         SameFolded(text.substr(text.size() - suffix.size()), suffix);
}

bool HasWildcards(std::string_view path) {
  return path.find_first_of("?*") != std::string_view::npos;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  size_t i = 0;
  while (true) {
    // Where an argument may begin, blanks and pairs of quotes are skipped.
    while (i < line.size()) {
      if (IsBlank(line[i])) {
        ++i;
      } else if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        i += 2;
      } else {
        break;
      }
    }
    // A NUL (byte 0) ends the line as the end of the string does.
    if (i >= line.size() || line[i] == '\0') break;
    size_t start = i;
    bool quoted = false;
    while (i < line.size() && line[i] != '\0' && (quoted || !IsBlank(line[i]))) {
      if (line[i] == '"') quoted = !quoted;
      ++i;
    }
    std::string argument(line.substr(start, i - start));
    if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"') {
      argument = argument.substr(1, argument.size() - 2);
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::string Argument(size_t index) {
  const std::vector<std::string>& arguments = ProcessArguments();
  return index >= 1 && index <= arguments.size() ? arguments[index - 1] : std::string();
}

size_t ArgumentCount() {
  size_t count = 0;
  while (!Argument(count + 1).empty()) ++count;
  return count;
}

ParsedCommandLine ParseArguments(const std::vector<std::string>& arguments,
                                 const CommandStyle& style) {
  ParsedCommandLine parsed;
  size_t positional = 0;
  for (const std::string& argument : arguments) {
    if (argument.empty()) break;  // the count ends at the first empty one
    int key = KeyIndex(argument, style);
    if (key >= 0) {
      parsed.mode = static_cast<TConvertMode>(key);
      continue;
    }
    ++positional;
    switch (parsed.mode) {
      case Export:
        if (positional == 1) parsed.tbl_path = argument;
        if (positional == 2) parsed.txt_path = argument;
        break;
      case Import:
        if (positional == 1) parsed.txt_path = argument;
        if (positional == 2) parsed.tbl_path = argument;
        break;
      case Help:
      case Invalid:
        parsed.valid = false;
        break;
    }
  }
  if (parsed.mode == Export || parsed.mode == Import) {
    const std::string& source = parsed.mode == Export ? parsed.tbl_path : parsed.txt_path;
    const size_t needed = HasWildcards(source) ? 1 : 2;
    if (positional < needed) parsed.valid = false;
  }
  parsed.paths = positional;
  return parsed;
}

std::string RefuseExpandedMask(ParsedCommandLine& parsed, Disk& disk, const CommandStyle& style,
                               const PathStyle& paths) {
  if (!style.shell_expands_masks) return std::string();
  if (parsed.paths > 2) {
    parsed.valid = false;
    return Grouped(parsed.paths) +
           " paths on the command line, but it takes at most 2 (a source and a destination): "
           "the shell probably expanded an unquoted mask; " +
           QuotedMaskHint(parsed.mode);
  }
  if (!parsed.valid || (parsed.mode != Export && parsed.mode != Import)) return std::string();
  // Two names that a mask matched: the second is one more source, and the
  // conversion would write over it.
  const bool exporting = parsed.mode == Export;
  if (HasWildcards(exporting ? parsed.tbl_path : parsed.txt_path)) return std::string();
  const std::string& destination = exporting ? parsed.txt_path : parsed.tbl_path;
  if (!EndsWithFolded(destination, exporting ? ".tbl" : ".txt")) return std::string();
  const std::string path = ExpandPath(disk, destination, paths);
  if (!disk.FileExists(path)) return std::string();
  parsed.valid = false;
  return PrintablePath(path) +
         (exporting ? ": refused: the export would overwrite this existing .tbl file with text; "
                    : ": refused: the import would overwrite this existing .txt file with a "
                      "table; ") +
         "if the shell expanded an unquoted mask, " + QuotedMaskHint(parsed.mode);
}

bool ParseCommandLine(std::string* refusal) {
  std::vector<std::string> arguments;
  const size_t count = ArgumentCount();
  for (size_t i = 1; i <= count; ++i) arguments.push_back(Argument(i));
  ParsedCommandLine parsed = ParseArguments(arguments, NativeCommands());
  std::string why = RefuseExpandedMask(parsed, RealDisk(), NativeCommands());
  if (refusal) *refusal = std::move(why);
  ConvertMode = parsed.mode;
  // Paths are only ever assigned, never cleared.
  if (!parsed.tbl_path.empty()) TblPath = parsed.tbl_path;
  if (!parsed.txt_path.empty()) TxtPath = parsed.txt_path;
  return parsed.valid;
}

}  // namespace strforge
