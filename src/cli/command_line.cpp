#include "cli/command_line.h"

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

// The mode a key selects, or -1 when the argument is no key.
int KeyIndex(std::string_view argument) {
  for (int i = 0; i < 3; ++i) {
    if (SameFolded(argument, CommandKeys[i])) return i;
  }
  return -1;
}

bool IsBlank(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

}  // namespace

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

ParsedCommandLine ParseArguments(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  int positional = 0;
  for (const std::string& argument : arguments) {
    if (argument.empty()) break;  // the count ends at the first empty one
    int key = KeyIndex(argument);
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
    const int needed = HasWildcards(source) ? 1 : 2;
    if (positional < needed) parsed.valid = false;
  }
  return parsed;
}

bool ParseCommandLine() {
  std::vector<std::string> arguments;
  const size_t count = ArgumentCount();
  for (size_t i = 1; i <= count; ++i) arguments.push_back(Argument(i));
  ParsedCommandLine parsed = ParseArguments(arguments);
  ConvertMode = parsed.mode;
  // Paths are only ever assigned, never cleared.
  if (!parsed.tbl_path.empty()) TblPath = parsed.tbl_path;
  if (!parsed.txt_path.empty()) TxtPath = parsed.txt_path;
  return parsed.valid;
}

}  // namespace strforge
