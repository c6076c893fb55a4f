// The Windows command-line splitter on any line gives the arguments that
// the walk of the rule gives, and the parser reads them as the rules for
// keys, positions and validity say.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "fuzz_check.h"

namespace {

using strforge::ParsedCommandLine;
using strforge::TConvertMode;

bool Blank(unsigned char c) { return c >= 1 && c <= 32; }

// The next argument from `*at` on, as the rule walks the line: skip blanks
// (and pairs of quotes), then cut one argument; empty at the end of the
// line. Argument(i) is the (i + 1)-th cut. The line ends at its first NUL,
// as the system's command line does.
std::string NextArgument(const std::string& line, size_t* at) {
  for (;;) {
    if (*at < line.size() && Blank(static_cast<unsigned char>(line[*at]))) {
      ++*at;
    } else if (*at + 1 < line.size() && line[*at] == '"' && line[*at + 1] == '"') {
      *at += 2;
    } else {
      break;
    }
  }
  const size_t start = *at;
  bool quoted = false;
  while (*at < line.size() && (quoted || !Blank(static_cast<unsigned char>(line[*at])))) {
    if (line[*at] == '"') quoted = !quoted;
    ++*at;
  }
  std::string argument = line.substr(start, *at - start);
  if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
    argument = argument.substr(1, argument.size() - 2);
  return argument;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

int KeyReference(const std::string& argument) {
  const char* const keys[] = {"/e", "/i", "/?"};
  for (int i = 0; i < 3; ++i) {
    if (argument.size() == 2 && Lower(argument[0]) == keys[i][0] &&
        Lower(argument[1]) == keys[i][1])
      return i;
  }
  return -1;
}

// The keys that select no mode: never a path, wherever they stand.
bool OptionKeyReference(const std::string& argument) {
  for (const char* key : {"/check", "/strict", "/keep", "/quiet", "/version"}) {
    const std::string name = key;
    if (argument.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size(); ++i) same = same && Lower(argument[i]) == name[i];
    if (same) return true;
  }
  return false;
}

// A key with a value, "/cp:NAME": never a path; whether the name is one
// the tool knows is the code pages' own test.
bool ValueKeyReference(const std::string& argument) {
  return argument.size() >= 4 && Lower(argument[0]) == '/' && Lower(argument[1]) == 'c' &&
         Lower(argument[2]) == 'p' && argument[3] == ':';
}

// What a line asks of the keys with a value: a /cp: at all, and /po in a
// mode without one, which it refuses.
struct ValueKeys {
  bool values = false;
  bool po_without_page = false;
};

ParsedCommandLine ParseReference(const std::vector<std::string>& arguments, ValueKeys* keys) {
  ParsedCommandLine out;
  int counter = 0;
  bool po = false;
  for (const std::string& argument : arguments) {
    const int key = KeyReference(argument);
    if (key >= 0) {
      out.mode = static_cast<TConvertMode>(key);
      continue;
    }
    if (OptionKeyReference(argument)) continue;
    if (ValueKeyReference(argument)) {
      keys->values = true;
      continue;
    }
    if (argument.size() == 3 && argument[0] == '/' && Lower(argument[1]) == 'p' &&
        Lower(argument[2]) == 'o') {
      po = true;
      continue;
    }
    ++counter;
    if (out.mode == strforge::Export) {
      if (counter == 1) out.tbl_path = argument;
      if (counter == 2) out.txt_path = argument;
    } else if (out.mode == strforge::Import) {
      if (counter == 1) out.txt_path = argument;
      if (counter == 2) out.tbl_path = argument;
    } else {
      out.valid = false;
    }
  }
  if (out.mode == strforge::Export || out.mode == strforge::Import) {
    const std::string& source = out.mode == strforge::Export ? out.tbl_path : out.txt_path;
    const bool wildcard = source.find_first_of("?*") != std::string::npos;
    if (counter < (wildcard ? 1 : 2)) out.valid = false;
    // The PO form needs the code page its text goes through.
    if (po && !keys->values) {
      keys->po_without_page = true;
      out.valid = false;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> split = strforge::SplitCommandLine(line);
  line = line.substr(0, line.find('\0'));
  std::vector<std::string> expected;
  size_t at = 0;
  for (std::string argument; !(argument = NextArgument(line, &at)).empty();)
    expected.push_back(argument);
  FUZZ_CHECK(split.size() == expected.size());
  for (size_t i = 0; i < split.size(); ++i) FUZZ_CHECK_BYTES(split[i], expected[i]);
  if (split.empty()) return 0;

  const std::vector<std::string> arguments(split.begin() + 1, split.end());
  const ParsedCommandLine parsed = strforge::ParseArguments(arguments);
  ValueKeys keys;
  const ParsedCommandLine want = ParseReference(arguments, &keys);
  const bool values = keys.values;
  FUZZ_CHECK(parsed.mode == want.mode);
  FUZZ_CHECK_BYTES(parsed.tbl_path, want.tbl_path);
  FUZZ_CHECK_BYTES(parsed.txt_path, want.txt_path);
  // A value the tool does not take makes the line invalid as well.
  FUZZ_CHECK(parsed.valid == (want.valid && (values ? parsed.refusal.empty() : true)));
  FUZZ_CHECK(values || keys.po_without_page == !parsed.refusal.empty());
  return 0;
}
