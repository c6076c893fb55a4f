#include "tbl/txt_kept_entries.h"

#include <algorithm>

#include "tbl/codec.h"

namespace strforge {
namespace {

// The most bytes the warnings show on either side of escape text.
constexpr size_t kAround = 20;
// The last byte a 16-bit offset can name: an entry must begin by it.
constexpr uint64_t kLastOffset = 65535;

}  // namespace

std::string EntryStandIn(bool more_before, std::string_view around, bool more_after) {
  std::string stand_in = more_before ? "x" : "";
  stand_in += around;
  if (more_after) stand_in += 'x';
  return stand_in;
}

std::string EntryStandIn(std::string_view entry) {
  for (size_t at = entry.find('<'); at != std::string_view::npos; at = entry.find('<', at + 1)) {
    size_t length = 0;
    if (ParseEscape(entry.substr(at), &length) < 0) continue;
    // Clamped so the subtraction cannot wrap: an escape at 5 starts the cut at 0, one at 50 at 30,
    // with an "x" for the bytes before.
    const size_t from = at - std::min(at, kAround);
    const size_t to = std::min(entry.size(), at + length + kAround);
    return EntryStandIn(from > 0, entry.substr(from, to - from), to < entry.size());
  }
  // A nonempty entry stays nonempty.
  return entry.empty() ? "" : "x";
}

void TxtKeptEntries::AddLine(std::string_view line) {
  entry_.resize(line.size());
  entry_.resize(static_cast<size_t>(DecodeTextAt(line, entry_.data()) - entry_.data()));
  Add(entry_);
}

void TxtKeptEntries::Add(std::string_view entry) {
  const uint64_t length = SavedLength(entry);
  // Tested before the length is added, so an entry that begins at 65,535 is still kept whole,
  // however long.
  if (saved_ <= kLastOffset) {
    saved_ += length;
    entries_.emplace_back(entry);
  } else {
    AddCounted(EntryStandIn(entry), length);
  }
}

void TxtKeptEntries::AddCounted(std::string stand_in, uint64_t saved_length) {
  findings_.overlong.push_back({entries_.size(), saved_length});
  saved_ += saved_length;
  entries_.push_back(std::move(stand_in));
}

uint64_t TxtKeptEntries::SavedLength(std::string_view entry) {
  if (!MayHoldEscape(entry)) return entry.size();
  decoded_.resize(entry.size());
  return static_cast<uint64_t>(DecodeTextAt(entry, decoded_.data()) - decoded_.data());
}

}  // namespace strforge
