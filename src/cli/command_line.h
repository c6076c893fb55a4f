// The command line: keys, the two paths and whether the line is valid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_style.h"
#include "cli/run_options.h"
#include "fsutil/disk.h"
#include "fsutil/path_style.h"

namespace strforge {

// The index of a key in CommandKeys is its mode's value.
enum TConvertMode : uint8_t { Export = 0, Import = 1, Help = 2, Invalid = 3 };

extern const char* const CommandKeys[3];  // "/E", "/I", "/?"

extern TConvertMode ConvertMode;
extern std::string TblPath;  // the .tbl side, source or destination
extern std::string TxtPath;  // the .txt side, source or destination
extern RunOptions Options;   // what the keys that select no mode ask for

// True if the path holds "?" or "*" anywhere.
bool HasWildcards(std::string_view path);
// True when `text` ends with `suffix`, their letters A to Z folded as the
// keys' are.
bool EndsWithFolded(std::string_view text, std::string_view suffix);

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

// Reads all arguments into ConvertMode, TblPath, TxtPath and Options by the
// rules of the system's command line; false when the command line is
// invalid. A key that refuses its value makes it invalid, and so, where the
// shell expands masks, does a line that RefuseExpandedMask refuses; *refusal
// (when given) receives the diagnostic that says why. Prints nothing.
// *notes (when given) receives the diagnostics about arguments that look
// like keys but are none (NotKeyNotes), to be written whether or not the
// line stands.
bool ParseCommandLine(std::string* refusal = nullptr, std::vector<std::string>* notes = nullptr);

// The same rules over a given list of arguments (the program's name not
// included), for callers that are not the process entry; the keys are
// those of `style`.
struct ParsedCommandLine {
  TConvertMode mode = Invalid;
  std::string tbl_path;
  std::string txt_path;
  bool valid = true;
  // The positional arguments read, in any mode, ignored ones included.
  size_t paths = 0;
  RunOptions options;
  // Why a key made the line invalid (without "strforge: "); empty if none.
  std::string refusal;
  // The positional arguments that look like keys: "/" and letters, with no
  // other "/", and where the style takes "-" keys, "-" or "--" and letters.
  std::vector<std::string> key_like;
};
ParsedCommandLine ParseArguments(const std::vector<std::string>& arguments,
                                 const CommandStyle& style = kWindowsCommands);

// The keys that select no mode, one line each ("/check  --check  ..."), in
// the forms `style` takes, for the long help.
std::vector<std::string> OptionKeyLines(const CommandStyle& style);

// Where the shell expands masks (`style`), an unquoted mask can turn a batch
// into a conversion that overwrites a game file or a translation. Refuses
// the lines it makes: more than two paths; or a valid line with a plain
// source whose destination is an existing file (no directory) named like a
// source of its mode, ".tbl" for an export, ".txt" for an import, in any
// case. A refused line becomes invalid, and the diagnostic that says why
// (without "strforge: ") is returned; empty when the line stands. Relative
// destinations are taken against the work directory of `disk`.
std::string RefuseExpandedMask(ParsedCommandLine& parsed, Disk& disk, const CommandStyle& style,
                               const PathStyle& paths = NativePaths());

// A mistyped key is read as a path, and then counts as one. One line each
// (without "strforge: ") for the arguments in parsed.key_like that name
// nothing on `disk`: "-x is not a key (the keys are ...); it was read as a
// path". Those arguments no longer count towards RefuseExpandedMask's
// count of paths, which they would explain wrongly.
std::vector<std::string> NotKeyNotes(ParsedCommandLine& parsed, Disk& disk,
                                     const CommandStyle& style,
                                     const PathStyle& paths = NativePaths());

}  // namespace strforge
