/*
 * Reads a file in growing pieces and decides at each piece's end whether to go on. Read caps a
 * request at the next such end, and Pull counts the bytes that came, has them searched for a NUL
 * that ends the text, then stops or sets the next end. A stream has a second row of pieces, which
 * settles how many bytes count as its size; Finish drains it to that point.
 */
#include "tbl/txt_read.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "tbl/txt_format.h"

namespace strforge {
namespace {

constexpr uint64_t kFirstStreamPiece = uint64_t{64} << 10;
constexpr uint64_t kLargestStreamPiece = uint64_t{16} << 20;
constexpr size_t kDrainPiece = size_t{64} << 10;

}  // namespace

TxtRead::TxtRead(InputFile& file) : file_(file), has_size_(file.HasSize()) {
  if (has_size_) size_ = file.Size();
  Start();
}

void TxtRead::Start() {
  at_ = 0;
  error_ = 0;
  ended_in_piece_ = ended_in_stream_piece_ = stream_done_ = stopped_ = false;
  if (has_size_) {
    piece_end_ = std::min<uint64_t>(size_, kTxtFirstRead);
    stopped_ = size_ == 0;
  } else {
    piece_end_ = kTxtFirstRead;
    stream_piece_ = kFirstStreamPiece;
    stream_piece_end_ = kFirstStreamPiece;
  }
}

uint64_t TxtRead::Boundary() const {
  return has_size_ ? piece_end_ : std::min(piece_end_, stream_piece_end_);
}

void TxtRead::LookForTextEnd(const char* bytes, size_t count) {
  if (to_end_) return;
  const uint64_t start = at_ - count;  // where `bytes` stand in the file
  for (const char* p = static_cast<const char*>(std::memchr(bytes, '\0', count)); p;) {
    const size_t i = static_cast<size_t>(p - bytes);
    const char one = i >= 1 ? p[-1] : before_[1];
    const char two = i >= 2 ? p[-2] : i == 1 ? before_[1] : before_[0];
    // before_ keeps its old bytes through a Rewind, so the file's first byte is judged by its
    // place alone, and a CR two back counts only from the third byte on.
    if (start + i == 0 || one == '\r' || (one == '\n' && start + i >= 2 && two == '\r')) {
      ended_in_piece_ = ended_in_stream_piece_ = true;
      break;
    }
    p = static_cast<const char*>(std::memchr(p + 1, '\0', count - i - 1));
  }
  if (count >= 2) {
    before_[0] = bytes[count - 2];
    before_[1] = bytes[count - 1];
  } else if (count == 1) {
    before_[0] = before_[1];
    before_[1] = bytes[0];
  }
}

bool TxtRead::Pull(char* into, size_t count, size_t* got) {
  SysError reason = 0;
  *got = file_.Read(into, count, &reason);
  at_ += *got;
  LookForTextEnd(into, *got);
  if (has_size_) {
    if (*got < count) {
      // The file came back shorter than its size.
      error_ = reason;
      return false;
    }
  } else {
    if (reason != 0) {
      error_ = reason;
      return false;
    }
    // Fewer bytes than asked: the end of the stream. Else the end of its
    // piece, after which it needs nothing more when the text ended in it.
    if (*got < count || (at_ == stream_piece_end_ && ended_in_stream_piece_)) {
      stream_done_ = stopped_ = true;
      return true;
    }
    if (at_ == stream_piece_end_) {
      // The ends fall at 64, 192, 448, 960 and 1984 KiB, and so on.
      stream_piece_ = std::min(2 * stream_piece_, kLargestStreamPiece);
      stream_piece_end_ = at_ + stream_piece_;
      ended_in_stream_piece_ = false;
    }
  }
  if (!stopped_ && at_ == piece_end_) {
    if ((has_size_ && at_ == size_) || ended_in_piece_) {
      stopped_ = true;
    } else {
      // Doubling at_ makes the new piece as large as all before it; a sized file's last piece is
      // cut at its size.
      piece_end_ = std::max<uint64_t>(kTxtFirstRead, 2 * at_);
      if (has_size_) piece_end_ = std::min(piece_end_, size_);
      ended_in_piece_ = false;
    }
  }
  return true;
}

bool TxtRead::Read(char* into, size_t count, size_t* got) {
  return Pull(into, std::min(count, Room()), got);
}

bool TxtRead::Rewind() {
  if (!file_.Rewind()) return false;
  Start();
  return true;
}

// A stream may stop at the end of a file piece with its own piece unfinished: if the text ends at
// 1000 KiB, reading stops at 1024 KiB, and this goes on to 1984 KiB or the stream's end. It calls
// Pull itself, because Read gives nothing once stopped_ is set.
bool TxtRead::Finish() {
  if (has_size_ || stream_done_) return true;
  std::string scratch(kDrainPiece, '\0');
  while (!stream_done_) {
    const size_t count =
        static_cast<size_t>(std::min<uint64_t>(kDrainPiece, stream_piece_end_ - at_));
    size_t got = 0;
    if (!Pull(scratch.data(), count, &got)) return false;
  }
  return true;
}

}  // namespace strforge
