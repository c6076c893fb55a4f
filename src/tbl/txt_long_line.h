// A line of a .txt file too long to hold, taken as it comes. What the
// import needs of it is kept: its entry while that may still fit a table
// (the save decodes an entry once more, and no entry of 65,536 bytes or
// more fits one); past that, the length the save would give it, and the
// first escape text its entry holds, with the bytes the warnings show
// around it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tbl/txt_decode_pieces.h"

namespace strforge {

class TxtLongLine {
 public:
  // The next bytes of the line's text (up to a NUL that ends it).
  void Add(std::string_view text);
  void End();

  bool LoneLf() const { return lone_lf_; }
  bool Replacement() const { return replacement_; }
  // Whether the entry, decoded once more, is 65,536 bytes or longer.
  bool Overlong() const { return overlong_; }
  uint64_t SavedLength() const { return saved_length_; }
  // The entry, or where it is overlong a short text that holds the same
  // first escape text with the same bytes around it.
  std::string Entry();

 private:
  void TakeEntry(std::string_view entry);

  bool lone_lf_ = false;
  bool replacement_ = false;
  std::string tail_;  // the last two bytes of the text, for EF BF BD across pieces
  DecodePieces decode_;
  DecodePieces save_decode_;
  // Buffers used again for each piece, so that a long line does not make
  // and let go of one a piece.
  std::string piece_;
  std::string seen_;
  std::string entry_;  // the entry so far, while it may fit
  std::string decoded_;
  uint64_t saved_length_ = 0;
  bool overlong_ = false;
  // The first escape text of the entry: the bytes before it that the
  // warnings may show, whether more came before those, the escape text
  // and the bytes after it.
  std::string before_;
  bool more_before_ = false;
  bool found_ = false;
  std::string after_;  // from the escape text on
  size_t escape_length_ = 0;
};

}  // namespace strforge
