// The code-page conversion of an import, a piece at a time.
#include "tbl/txt_page_pieces.h"

#include <algorithm>

namespace strforge {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// Only whole sequences are converted: one that may be unfinished at the end moves to carry_ and
// leads the next call. After a fault nothing is converted, and the carry goes out ahead of the new
// bytes, which keeps their order.
void TxtPagePieces::Add(std::string_view bytes, std::string* out) {
  if (faulted_) {
    out->append(carry_);
    out->append(bytes);
    seen_ += carry_.size() + bytes.size();
    carry_.clear();
    return;
  }
  if (!carry_.empty()) {
    joined_.assign(carry_);
    joined_.append(bytes);
    bytes = joined_;
  }
  // A lead byte among the last three, with only continuation bytes after
  // it, may begin a sequence that goes on in the next bytes.
  size_t cut = bytes.size();
  // Three bytes are enough, since a lead byte four from the end already has its longest sequence.
  // Where the bytes end in "a" E2 82, cut lands on E2 and two bytes wait; a whole C3 A9 waits as
  // well, which only delays it.
  for (size_t i = bytes.size() > 3 ? bytes.size() - 3 : 0; i < bytes.size(); ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) == 0xC0) {
      cut = i;
    } else if (!IsContinuation(bytes[i])) {
      cut = bytes.size();
    }
  }
  std::string carry(bytes.substr(cut));
  Convert(bytes.substr(0, cut), out);
  carry_.swap(carry);
}

void TxtPagePieces::End(std::string* out) {
  const std::string last = std::move(carry_);
  carry_.clear();
  if (faulted_) {
    out->append(last);
    seen_ += last.size();
  } else if (!last.empty()) {
    Convert(last, out);
  }
}

void TxtPagePieces::Convert(std::string_view chunk, std::string* out) {
  PageTextError error;
  if (AppendPageBytes(page_, chunk, out, &error)) {
    Follow(chunk);
    seen_ += chunk.size();
    return;
  }
  // Only the bytes before the fault are followed, so cr_ and lf_ stand at it and no NUL past it is
  // taken for the text's end. Follow and the offset below need seen_ as it was before this chunk,
  // so it moves on last.
  Follow(chunk.substr(0, error.offset));
  faulted_ = true;
  fault_.error = error;
  fault_.error.offset += seen_;
  fault_.bytes = std::string(chunk.substr(error.offset, error.length));
  at_cr_ = cr_.At();
  at_lf_ = lf_.At();
  out->append(chunk.substr(error.offset));
  seen_ += chunk.size();
}

void TxtPagePieces::Follow(std::string_view bytes) {
  // The text ends at a NUL that begins it, or that follows a line end.
  for (size_t i = bytes.find('\0'); i != std::string_view::npos; i = bytes.find('\0', i + 1)) {
    if (end_cr_ != kNone && end_lf_ != kNone) break;
    const uint64_t at = seen_ + i;
    // The two bytes before may lie in an earlier chunk: after "a" CR, a chunk of LF NUL gives b1
    // the LF and b2 the CR, and both ends become 3.
    const char b1 = i >= 1 ? bytes[i - 1] : before_;
    const char b2 = i >= 2 ? bytes[i - 2] : i == 1 ? before_ : before2_;
    const bool first = at == 0;
    if (end_cr_ == kNone && (first || b1 == '\r' || (b1 == '\n' && b2 == '\r'))) end_cr_ = at;
    if (end_lf_ == kNone && (first || b1 == '\n')) end_lf_ = at;
  }
  if (bytes.size() >= 2) {
    before2_ = bytes[bytes.size() - 2];
    before_ = bytes.back();
  } else if (bytes.size() == 1) {
    before2_ = before_;
    before_ = bytes[0];
  }
  cr_.Follow(bytes);
  lf_.Follow(bytes);
}

bool TxtPagePieces::FaultInText(char line_break, PageFault* fault) const {
  if (!faulted_) return false;
  const uint64_t end = line_break == '\n' ? end_lf_ : end_cr_;
  if (end != kNone && end <= fault_.error.offset) return false;
  *fault = fault_;
  fault->at = line_break == '\n' ? at_lf_ : at_cr_;
  return true;
}

// Also kNone while nothing has faulted, even if the text's end was seen.
uint64_t TxtPagePieces::TextEndBeforeFault(char line_break) const {
  if (!faulted_) return kNone;
  return line_break == '\n' ? end_lf_ : end_cr_;
}

}  // namespace strforge
