// What the keys that select no mode ask of a run. Each is a member here and
// a row of the key table in command_line.cpp.
#pragma once

namespace strforge {

class CodePage;

struct RunOptions {
  bool check = false;       // /check: every conversion in full, nothing written
  bool strict = false;      // /strict: a warning about a file fails that file
  bool keep_going = false;  // /keep: a batch goes on after a file that failed
  bool quiet = false;       // /quiet: no banner and no report lines
  bool version = false;     // /version: the version line and nothing else
  bool long_help = false;   // --help: the help screen, then every key
  bool po = false;          // /po: the text side in gettext's PO form, through /cp:
  // /cp:NAME: the .txt is UTF-8 through the game's code page; null: bytes
  // as they stand.
  const CodePage* code_page = nullptr;
};

}  // namespace strforge
