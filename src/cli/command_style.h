// How the system hands the tool its command line. Windows gives the line as
// it was typed, masks and all, and the tool splits it itself. A POSIX shell
// splits it, expands every unquoted mask into the names it matches before
// the tool starts, and its tools take keys that begin with "-". The twins
// command_style_posix.cpp and command_style_win32.cpp say which is native.
#pragma once

namespace strforge {

struct CommandStyle {
  // "-e", "-i", "-?", "-h" and "--help" are keys as well as "/e", "/i", "/?",
  // and so are the "-" forms of the other keys ("--check", "-q").
  bool dash_keys;
  // The shell expands masks, so the command lines that an expanded mask
  // makes are refused (RefuseExpandedMask).
  bool shell_expands_masks;
  // Every run's exit code says what happened: 0 all converted, 1 not all,
  // 2 an invalid command line, whose line goes to standard error. Elsewhere
  // callers rely on 0 for all but the failure report, and get these codes
  // only when /check, /strict or /keep asks for them.
  bool outcome_exit_codes;
  // How the version line ends: the lines a script of the system reads.
  const char* version_line_end;
};

inline constexpr CommandStyle kWindowsCommands{false, false, false, "\r\n"};
inline constexpr CommandStyle kPosixCommands{true, true, true, "\n"};

// The style of the system the tool runs on.
const CommandStyle& NativeCommands();

}  // namespace strforge
