// The command line: keys, the two paths and whether the line is valid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace strforge {

// The index of a key in CommandKeys is its mode's value.
enum TConvertMode : uint8_t { Export = 0, Import = 1, Help = 2, Invalid = 3 };

extern const char* const CommandKeys[3];  // "/E", "/I", "/?"

extern TConvertMode ConvertMode;
extern std::string TblPath;  // the .tbl side, source or destination
extern std::string TxtPath;  // the .txt side, source or destination

// True if the path holds "?" or "*" anywhere.
bool HasWildcards(std::string_view path);

// Cuts a whole command line (program name first) into its arguments by the
// Windows console rule: blanks are bytes 1 to 32, pairs of quotes where an
// argument may begin vanish, quoted stretches keep their blanks, and an
// argument that starts and ends with a quote loses those two quotes.
// The result holds the program's name first.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The arguments after the program's name, from the platform.
const std::vector<std::string>& ProcessArguments();

// The argument at a 1-based index after the program's name; empty past the
// last one.
std::string Argument(size_t index);
size_t ArgumentCount();

// Reads all arguments into ConvertMode, TblPath and TxtPath; false when the
// command line is invalid. Prints nothing.
bool ParseCommandLine();

// The same rules over a given list of arguments (the program's name not
// included), for callers that are not the process entry.
struct ParsedCommandLine {
  TConvertMode mode = Invalid;
  std::string tbl_path;
  std::string txt_path;
  bool valid = true;
};
ParsedCommandLine ParseArguments(const std::vector<std::string>& arguments);

}  // namespace strforge
