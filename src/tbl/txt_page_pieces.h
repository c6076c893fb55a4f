// UTF-8 text into the bytes of a code page a piece at a time, for an import
// that goes through a large file without holding it. The bytes come out as
// one conversion of the whole text gives them. The first character or
// bytes that cannot go through is kept, with where it stands for either
// way of ending lines: whether it lies within the text (before a NUL where
// a line begins) is known only once the whole text has been seen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tbl/code_page.h"
#include "tbl/text_place.h"

namespace strforge {

// What stopped the conversion, and where it stands.
struct PageFault {
  PageTextError error;  // its offset in the whole text
  std::string bytes;    // the text's bytes of it
  TextPosition at;      // with the lines that FaultInText was given
};

class TxtPagePieces {
 public:
  static constexpr uint64_t kNone = static_cast<uint64_t>(-1);

  explicit TxtPagePieces(const CodePage& page) : page_(page) {}

  // Appends to *out the page's bytes of the next bytes of the text; from
  // the fault on, the bytes as they stand. A UTF-8 sequence that the next
  // bytes may complete waits for them.
  void Add(std::string_view bytes, std::string* out);
  // The end of the text.
  void End(std::string* out);

  // Whether the fault lies before the end of the text whose lines end at
  // `line_break`, and in *fault what it is and where it stands.
  bool FaultInText(char line_break, PageFault* fault) const;
  // Where the text ends, when it ends before the fault: at a NUL where a
  // line begins; kNone when it does not.
  uint64_t TextEndBeforeFault(char line_break) const;
  bool Faulted() const { return faulted_; }
  // The bytes of text that came.
  uint64_t Size() const { return seen_ + carry_.size(); }

 private:
  void Convert(std::string_view chunk, std::string* out);
  // Follows the lines and the text's end through bytes that went through.
  void Follow(std::string_view bytes);

  const CodePage& page_;
  std::string carry_;
  std::string joined_;
  uint64_t seen_ = 0;  // bytes of text before the carry
  bool faulted_ = false;
  PageFault fault_;
  TextPosition at_cr_, at_lf_;  // where it stands, lines ending at CR or at LF
  // Where the text so far ends, for either way of ending lines.
  TextPlace cr_{'\r'}, lf_{'\n'};
  uint64_t end_cr_ = kNone, end_lf_ = kNone;
  char before_ = 0, before2_ = 0;  // the last two bytes followed
};

}  // namespace strforge
