// How far a .txt file is read. A file is read in pieces up to the end of
// its text: a NUL where a line would begin, after a CR or a CR LF, ends it.
// Each piece is as large as all before it (the first 1 MiB), and the
// reading stops after the piece in which the text ends, or at the file's
// size. A stream without a size (a pipe, a device) is read in its own
// pieces, 64 KiB doubling up to 16 MiB, up to its end or to the end of the
// piece in which the text ends; the load then goes by every byte that came
// as the file's size, and reads those bytes in the pieces of a file. The
// caller gets the bytes in whatever pieces it asks for, so that it can keep
// what it needs and let the rest go.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fsutil/disk.h"

namespace strforge {

class TxtRead {
 public:
  explicit TxtRead(InputFile& file);

  // How many bytes Read may give next: up to the next point where the
  // reading may stop; 0 once it has stopped.
  size_t Room() const { return stopped_ ? 0 : static_cast<size_t>(Boundary() - at_); }
  bool Stopped() const { return stopped_; }

  // Reads up to `count` bytes, no more than Room(), into `into`; *got says
  // how many came. False when a read failed.
  bool Read(char* into, size_t count, size_t* got);
  // For a stream: reads on, unkept, to where its size is known. False when
  // a read failed.
  bool Finish();
  // Reads the file again from its first byte; false where it cannot.
  bool Rewind();
  // Reads on to the end of the file, whatever NULs come: the text is not
  // 8-bit, and its bytes say nothing of where it ends. Before the first
  // piece is over.
  void ReadToEnd() {
    to_end_ = true;
    ended_in_piece_ = ended_in_stream_piece_ = false;
  }

  // The size the load goes by: the file's, or every byte a stream gave.
  uint64_t Size() const { return has_size_ ? size_ : at_; }
  uint64_t BytesRead() const { return at_; }
  SysError Error() const { return error_; }

 private:
  void Start();
  uint64_t Boundary() const;
  // Reads into `into` and moves the pieces on; false when a read failed.
  bool Pull(char* into, size_t count, size_t* got);
  // Notes the NULs in the bytes that came that end the text.
  void LookForTextEnd(const char* bytes, size_t count);

  InputFile& file_;
  const bool has_size_;
  uint64_t size_ = 0;
  uint64_t at_ = 0;
  SysError error_ = 0;
  // The end of the piece being read, and whether the text ended in it.
  uint64_t piece_end_ = 0;
  bool ended_in_piece_ = false;
  // For a stream, its own piece.
  uint64_t stream_piece_ = 0;
  uint64_t stream_piece_end_ = 0;
  bool ended_in_stream_piece_ = false;
  bool stream_done_ = false;
  bool stopped_ = false;
  bool to_end_ = false;
  // The last two bytes that came.
  char before_[2] = {'\n', '\n'};
};

}  // namespace strforge
