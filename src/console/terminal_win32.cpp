// Standard output on Windows: the console's own screen buffer answers the
// queries and moves; the bytes go out with WriteFile, so that a failure
// carries the system's error code.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/write_all.h"
#include "console/output_error.h"
#include "console/terminal.h"

namespace strforge {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr int kNotOpen = 105;
constexpr int kDiskFull = 101;

// False for a standard handle that names nothing: none given, or one that
// was closed before the start.
bool Usable(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() != ERROR_INVALID_HANDLE;
}

// Writes all bytes; returns 0, or the output error number.
int WriteOut(HANDLE handle, std::string_view bytes) {
  int error = WriteAll(reinterpret_cast<Descriptor>(handle), bytes);
  return error == kNothingWritten ? kDiskFull : error;
}

class Win32Output : public ConsoleDevice {
 public:
  Win32Output() {
    // Every CR LF is the program's own; the run-time library adds none.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
    usable_ = Usable(handle_);
    DWORD mode;
    console_ = usable_ && GetConsoleMode(handle_, &mode);
  }

  ~Win32Output() override {
    try {
      Flush();
    } catch (...) {
      // The end of the process; nobody is left to report to.
    }
  }

  bool GetInfo(ScreenInfo* info) override {
    CONSOLE_SCREEN_BUFFER_INFO buffer;
    if (!GetConsoleScreenBufferInfo(handle_, &buffer)) return false;
    info->width = buffer.dwSize.X;
    info->column = buffer.dwCursorPosition.X;
    info->row = buffer.dwCursorPosition.Y;
    return true;
  }

  bool SetCursor(int16_t column, int16_t row) override {
    return SetConsoleCursorPosition(handle_, COORD{column, row}) != 0;
  }

  void Write(std::string_view bytes) override {
    if (!usable_) RaiseOutputError(kNotOpen);
    if (console_) {
      if (int number = WriteOut(handle_, bytes)) RaiseOutputError(number);
      return;
    }
    buffer_ += bytes;
    if (buffer_.size() >= kBufferSize) Flush();
  }

  void Flush() override {
    if (buffer_.empty()) return;
    std::string bytes;
    bytes.swap(buffer_);  // on failure the bytes are gone, not retried
    if (int number = WriteOut(handle_, bytes)) RaiseOutputError(number);
    bytes.clear();
    buffer_.swap(bytes);  // its room serves the next bytes
  }

 private:
  HANDLE handle_ = nullptr;
  bool usable_ = false;
  bool console_ = false;
  std::string buffer_;
};

}  // namespace

ConsoleDevice& StandardOutput() {
  static Win32Output output;
  return output;
}

void WriteStandardError(std::string_view bytes) {
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) WriteOut(handle, bytes);
}

}  // namespace strforge
