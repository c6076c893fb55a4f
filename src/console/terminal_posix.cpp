// Standard output on POSIX systems. On a terminal the program keeps its own
// model of the cursor (seeded once by asking the terminal where it stands),
// turns moves into ANSI sequences and wraps at the right edge itself, so the
// terminal behaves like a console screen buffer: a write that fills the
// last column leaves the cursor at column 0 of the next row.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "base/write_all.h"
#include "console/cursor_reply.h"
#include "console/output_error.h"
#include "console/terminal.h"

namespace strforge {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
// A terminal that answers does so within a few milliseconds; one that
// shows as a terminal but has nobody to answer (a pty under script or
// expect) costs the run this much.
constexpr std::chrono::milliseconds kReplyTimeout(50);

// The output error number of an errno.
int OutputErrorNumber(int error) {
  switch (error) {
    case ENOENT: return 2;
    case EACCES: case EPERM: return 5;
    case EMFILE: case ENFILE: return 4;
    case ENOSPC: case EDQUOT: return 101;
    case EBADF: return 105;
    default: return error;
  }
}

// Writes all bytes to fd 1; returns 0, or the output error number.
int WriteOut(std::string_view bytes) {
  int error = WriteAll(STDOUT_FILENO, bytes);
  if (error == kNothingWritten) return 101;
  return error == 0 ? 0 : OutputErrorNumber(error);
}

void WriteOrRaise(std::string_view bytes) {
  if (int number = WriteOut(bytes)) RaiseOutputError(number);
}

// Gives a closed standard descriptor /dev/null, so that no file the program
// opens later takes its number. Returns false when fd was closed. Standard
// output is opened read-only: writes to it keep failing (EBADF) instead of
// vanishing.
bool OccupyIfClosed(int fd, int flags) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return true;
  int got = open("/dev/null", flags);
  if (got >= 0 && got != fd) {
    dup2(got, fd);
    close(got);
  }
  return false;
}

bool SameTerminal(int fd, const struct stat& out) {
  struct stat st;
  return isatty(fd) && fstat(fd, &st) == 0 && st.st_rdev == out.st_rdev;
}

// True when input waits on fd, or when that cannot be told.
bool InputWaiting(int fd) {
  struct pollfd p = {fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

// Reads the terminal's input until the reply has come or the wait is over.
// The bytes are read one at a time, so that nothing after the reply is
// taken. *input gets every byte read other than the reply: what the user
// typed meanwhile, which goes back to the terminal.
bool ReadCursorReply(int in, std::string* input, int* column, int* row) {
  auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
  for (;;) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd p = {in, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char c;
    ssize_t n = read(in, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    input->push_back(c);
    if (c == 'R' && TakeCursorReply(input, column, row)) break;
  }
  // Typed before the reply: what was typed after it follows it back, so
  // that the order stays.
  while (!input->empty() && InputWaiting(in)) {
    char c;
    if (read(in, &c, 1) != 1) break;
    input->push_back(c);
  }
  return true;
}

// Whether bytes read from the terminal can be put back into its input
// (TIOCSTI), without putting any: the call is refused before it reads the
// byte it is given, and a null one is a fault only where it is allowed.
bool CanGiveBack(int in) {
#ifdef TIOCSTI
  return ioctl(in, TIOCSTI, nullptr) == -1 && errno == EFAULT;
#else
  (void)in;
  return false;
#endif
}

void GiveBack(int in, const std::string& input) {
#ifdef TIOCSTI
  for (const char& c : input) ioctl(in, TIOCSTI, &c);
#else
  (void)in;
  (void)input;
#endif
}

// Over ssh (or an ssh inside tmux or screen, which keeps these).
bool RemoteSession() {
  return getenv("SSH_CONNECTION") || getenv("SSH_CLIENT") || getenv("SSH_TTY");
}

// Asks the terminal on fd 1 where its cursor stands. The reply comes on the
// terminal's input: standard input when it is that terminal, else /dev/tty
// when that terminal is the controlling one. The question is asked only
// where nothing of the user's input can be lost to it: of a terminal that
// answers at once (by its TERM), within a process in the terminal's
// foreground (whose terminal calls would stop it), with no input waiting
// (what the user typed ahead belongs to the shell, and the reply would
// queue behind it), and where the kernel lets a byte typed during the wait
// go back into the input. Every signal waits while the terminal's modes
// are changed, so that no way out of the run leaves them so.
bool QueryCursor(int* column, int* row) {
  if (!TerminalAnswers(getenv("TERM"), RemoteSession())) return false;
  struct stat out;
  if (fstat(STDOUT_FILENO, &out) != 0) return false;
  int in = STDIN_FILENO;
  bool own = false;
  if (!SameTerminal(in, out)) {
    // /dev/tty is the controlling terminal; it must be the one on fd 1.
    if (tcgetsid(STDOUT_FILENO) != getsid(0)) return false;
    in = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (in < 0) return false;
    own = true;
  }
  bool found = false;
  struct termios saved;
  if (tcgetpgrp(in) == getpgrp() && CanGiveBack(in) && tcgetattr(in, &saved) == 0) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    // TCSANOW: a mode change that flushes would drop what was typed. Only
    // without ICANON does input show before its line is ended.
    std::string typed;
    if (tcsetattr(in, TCSANOW, &raw) == 0) {
      static constexpr std::string_view kQuery = "\x1b[6n";
      if (!InputWaiting(in) && WriteAll(STDOUT_FILENO, kQuery) == 0)
        found = ReadCursorReply(in, &typed, column, row);
      // Given back before the echo is on again: an echo would move the
      // cursor from where the reply put it. The shell shows it as it reads.
      GiveBack(in, typed);
      tcsetattr(in, TCSANOW, &saved);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  if (own) close(in);
  return found;
}

class PosixOutput : public ConsoleDevice {
 public:
  PosixOutput() {
    // A closed pipe is a write failure to report, not a silent death.
    signal(SIGPIPE, SIG_IGN);
    OccupyIfClosed(STDIN_FILENO, O_RDONLY);
    closed_ = !OccupyIfClosed(STDOUT_FILENO, O_RDONLY);
    OccupyIfClosed(STDERR_FILENO, O_WRONLY);
    terminal_ = !closed_ && isatty(STDOUT_FILENO);
    if (!terminal_) return;
    struct termios modes;
    // With ONLCR the terminal receives CR LF for every LF.
    newline_returns_ = tcgetattr(STDOUT_FILENO, &modes) == 0 &&
                       (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
    seeded_ = QueryCursor(&column_, &row_);
    if (!seeded_) row_ = kUnknownRow;
  }

  ~PosixOutput() override {
    try {
      Flush();
    } catch (...) {
      // The end of the process; nobody is left to report to.
    }
  }

  bool GetInfo(ScreenInfo* info) override {
    int width, height;
    if (!ScreenSize(&width, &height)) return false;
    info->width = static_cast<int16_t>(std::min(width, 0x7fff));
    info->column = static_cast<int16_t>(column_);
    info->row = static_cast<int16_t>(row_);
    return true;
  }

  bool SetCursor(int16_t column, int16_t row) override {
    int width, height;
    if (!ScreenSize(&width, &height)) return false;
    if (column < 0 || column >= width || row < 0 || row > height) return false;
    std::string move;
    int to_row = row;
    if (row == height) {
      // One row below the last: the screen scrolls up by one, the cursor
      // stays on the last row.
      to_row = height - 1;
      move = Moves(column_, row_, 0, to_row) + "\r\n" + Moves(0, to_row, column, to_row);
    } else {
      move = Moves(column_, row_, column, to_row);
    }
    // A move is no text: if it cannot be written, the text after it fails
    // and reports.
    if (WriteOut(move) != 0) return false;
    column_ = column;
    row_ = to_row;
    return true;
  }

  void Write(std::string_view bytes) override {
    if (closed_) RaiseOutputError(105);
    if (!terminal_) {
      buffer_ += bytes;
      if (buffer_.size() >= kBufferSize) Flush();
      return;
    }
    int width, height;
    if (!ScreenSize(&width, &height)) {
      WriteOrRaise(bytes);
      return;
    }
    WriteOrRaise(Track(bytes, width, height));
  }

  void Follow(int descriptor, std::string_view bytes) override {
    struct stat out;
    int width, height;
    if (descriptor != STDOUT_FILENO &&
        (fstat(STDOUT_FILENO, &out) != 0 || !SameTerminal(descriptor, out)))
      return;
    if (ScreenSize(&width, &height)) Track(bytes, width, height);
  }

  void Flush() override {
    if (buffer_.empty()) return;
    std::string bytes;
    bytes.swap(buffer_);  // on failure the bytes are gone, not retried
    WriteOrRaise(bytes);
    bytes.clear();
    buffer_.swap(bytes);  // its room serves the next bytes
  }

 private:
  // A row far below any screen, clamped to the last row at the first look:
  // every move down from there is a CR LF, which goes down one row
  // wherever the cursor really is.
  static constexpr int kUnknownRow = 0x7fff;

  // The sequence that moves the cursor between two cells of the screen.
  std::string Moves(int from_column, int from_row, int column, int row) const {
    if (column == from_column && row == from_row) return std::string();
    auto csi = [](const std::string& parameters, char final) {
      return "\x1b[" + parameters + final;
    };
    if (seeded_) return csi(std::to_string(row + 1) + ";" + std::to_string(column + 1), 'H');
    // Where the cursor stands is not known, only how far it went since:
    // move relative to it.
    std::string move;
    if (row < from_row) move += csi(std::to_string(from_row - row), 'A');
    if (row > from_row) move += csi(std::to_string(row - from_row), 'B');
    return move + csi(std::to_string(column + 1), 'G');
  }

  // The terminal's size now; the cursor model is kept inside it, since the
  // terminal may have been resized.
  bool ScreenSize(int* width, int* height) {
    if (!terminal_) return false;
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
      return false;
    *width = size.ws_col;
    *height = size.ws_row;
    column_ = std::min(column_, *width - 1);
    row_ = std::min(row_, *height - 1);
    return true;
  }

  // Follows the bytes with the cursor model and returns what goes to the
  // terminal: the bytes, with CR LF added where a character filled the
  // last column.
  std::string Track(std::string_view bytes, int width, int height) {
    std::string out;
    out.reserve(bytes.size() + 8);
    bool at_edge = false;
    auto next_row = [&] { row_ = std::min(row_ + 1, height - 1); };
    for (char c : bytes) {
      unsigned char b = static_cast<unsigned char>(c);
      bool continuation = b >= 0x80 && b < 0xc0;  // part of a UTF-8 character
      if (at_edge && !continuation) {
        out += "\r\n";
        column_ = 0;
        next_row();
        at_edge = false;
      }
      out += c;
      if (b == '\r') {
        column_ = 0;
      } else if (b == '\n') {
        next_row();
        if (newline_returns_) column_ = 0;
      } else if (b == '\b') {
        if (column_ > 0) --column_;
      } else if (b == '\t') {
        column_ = std::min((column_ / 8 + 1) * 8, width - 1);
      } else if (b < 0x20 || b == 0x7f || continuation) {
        // Takes no cell.
      } else if (column_ + 1 < width) {
        ++column_;
      } else {
        at_edge = true;
      }
    }
    if (at_edge) {
      out += "\r\n";
      column_ = 0;
      next_row();
    }
    return out;
  }

  bool closed_ = false;
  bool terminal_ = false;
  bool newline_returns_ = false;
  bool seeded_ = false;
  int column_ = 0;
  int row_ = 0;
  std::string buffer_;
};

}  // namespace

ConsoleDevice& StandardOutput() {
  static PosixOutput output;
  return output;
}

void WriteStandardError(std::string_view bytes) { WriteAll(STDERR_FILENO, bytes); }

}  // namespace strforge
