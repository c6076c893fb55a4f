// The pieces that every line written for the user is worded with: numbers,
// counts, entries, and paths and system messages made safe to print.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace strforge {

class CodePage;

// 2048 as "2,048".
std::string Grouped(uint64_t n);
// The grouped number, a blank, and `one` or `many` as the number takes.
std::string Count(uint64_t n, std::string_view one, std::string_view many);
// "entry I (line L)": I counts from 0 as the table does, L from 1 as the
// .txt lines do (lines end at CR, as the reader cuts them).
std::string EntryName(uint64_t index);
// A system's message on one line: a run of control bytes becomes a blank.
std::string OneLine(std::string_view text);
// A path with its control bytes (0 to 31, 127) escaped, so that no name
// can break a line or steer the terminal. Other bytes stay as they are.
std::string PrintablePath(std::string_view path);
// How a tree is converted, as a command line of the system whose paths
// `separator` separates: "strforge /e 'dir/*.tbl' destination" (the mask
// in the quotes that keep it from a POSIX shell), "strforge.exe /i
// \"dir\\*.tbl.txt\" destination".
std::string TreeExample(bool exporting, char separator);
// "FC 6C": bytes in hexadecimal.
std::string HexBytes(std::string_view bytes);
// "code page 1252 (windows-1252)"; "the code page" for none.
std::string CodePageName(const CodePage* page);
// Why an import stops at a character its code page cannot hold, named by
// its number and by itself (`utf8`, its bytes) where it shows: a control
// would steer the terminal.
std::string NotInCodePage(char32_t character, std::string_view utf8, const CodePage* page);

}  // namespace strforge
