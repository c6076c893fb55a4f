#include "tbl/txt_decode_pieces.h"

#include <algorithm>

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
  // What is kept is a run of escape bytes that begins with "<": only the
  // new bytes are looked at. The text up to its last byte that is no
  // escape byte decodes as it would in the whole; so does a run of escape
  // bytes before its first "<", which no escape can begin in.
  const size_t kept = pending_.size();
  size_t end = text.size();
  while (end > 0 && IsEscapeByte(text[end - 1])) --end;
  if (end == 0 && kept == 0) end = std::min(text.find('<'), text.size());
  if (end == 0) {
    pending_.append(text);
    return;
  }
  if (kept > 0) {
    pending_.append(text.substr(0, end));
    AppendDecoded(pending_, out);
    pending_.clear();
  } else {
    AppendDecoded(text.substr(0, end), out);
  }
  pending_.append(text.substr(end));
}

void DecodePieces::End(std::string* out) {
  AppendDecoded(pending_, out);
  pending_.clear();
}

}  // namespace strforge
