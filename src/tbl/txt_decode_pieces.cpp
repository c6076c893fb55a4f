#include "tbl/txt_decode_pieces.h"

#include "tbl/codec.h"

namespace strforge {
namespace {

// The bytes an escape is made of. An escape, and the run of such bytes
// that the decoding of one of "<", ">" or a digit may join into a new one,
// never reach past any other byte.
bool IsEscapeByte(char c) { return (c >= '0' && c <= '9') || c == '<' || c == '>'; }

void AppendDecoded(std::string_view text, std::string* out) {
  const size_t used = out->size();
  out->resize(used + text.size());
  out->resize(DecodeTextAt(text, out->data() + used) - out->data());
}

}  // namespace

void DecodePieces::Add(std::string_view text, std::string* out) {
  pending_.append(text);
  // The text up to its last byte that is no escape byte decodes as it
  // would in the whole; so does a run of escape bytes before its first
  // "<", which no escape can begin in.
  size_t cut = pending_.size();
  while (cut > 0 && IsEscapeByte(pending_[cut - 1])) --cut;
  if (cut == 0) {
    cut = pending_.find('<');
    if (cut == std::string::npos) cut = pending_.size();
  }
  if (cut == 0) return;
  AppendDecoded(std::string_view(pending_).substr(0, cut), out);
  pending_.erase(0, cut);
}

void DecodePieces::End(std::string* out) {
  AppendDecoded(pending_, out);
  pending_.clear();
}

}  // namespace strforge
