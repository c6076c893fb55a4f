// The device behind the console: the process's standard output with the
// geometry of the console or terminal it shows on. One implementation per
// platform (terminal_posix.cpp, terminal_win32.cpp) and a fake in the tests.
#pragma once

#include <cstdint>
#include <string_view>

namespace strforge {

// The screen's width and where the cursor stands, in character cells from 0.
struct ScreenInfo {
  int16_t width = 0, column = 0, row = 0;
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // False when standard output is no console or terminal; *info is then
  // left as it was.
  virtual bool GetInfo(ScreenInfo* info) = 0;
  // Moves the cursor; false when the device refuses (no console, or a
  // target outside the screen).
  virtual bool SetCursor(int16_t column, int16_t row) = 0;
  // Writes the bytes in order. They go out unchanged, except on a POSIX
  // terminal of known width: there the program wraps lines itself, as a
  // console screen buffer does, and sends CR LF after a character that
  // fills the last column. On a console or terminal the bytes are on the
  // screen when this returns; elsewhere they may wait in a buffer until
  // Flush(). A failure throws the output failure (RaiseOutputError).
  virtual void Write(std::string_view bytes) = 0;
  // Writes out whatever waits in the buffer; throws like Write().
  virtual void Flush() = 0;
  // Bytes that someone else writes, unchanged, to the POSIX descriptor
  // `descriptor`: where that is this device's terminal, the cursor moves
  // on with them. Nothing is written.
  virtual void Follow(int /*descriptor*/, std::string_view /*bytes*/) {}
};

// The process's standard output, set up on first use.
ConsoleDevice& StandardOutput();

// Writes every byte to standard error at once (see base/write_all.h);
// errors are ignored.
void WriteStandardError(std::string_view bytes);

}  // namespace strforge
