// How the system hands the tool its command line. Windows gives the line as
// it was typed, masks and all, and the tool splits it itself. A POSIX shell
// splits it, expands every unquoted mask into the names it matches before
// the tool starts, and its tools take keys that begin with "-". The twins
// command_style_posix.cpp and command_style_win32.cpp say which is native.
#pragma once

namespace strforge {

struct CommandStyle {
  // "-e", "-i", "-?", "-h" and "--help" are keys as well as "/e", "/i", "/?".
  bool dash_keys;
  // The shell expands masks, so the command lines that an expanded mask
  // makes are refused (RefuseExpandedMask).
  bool shell_expands_masks;
};

inline constexpr CommandStyle kWindowsCommands{false, false};
inline constexpr CommandStyle kPosixCommands{true, true};

// The style of the system the tool runs on.
const CommandStyle& NativeCommands();

}  // namespace strforge
