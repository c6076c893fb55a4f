#include "tbl/txt_long_line.h"

#include <algorithm>
#include <cstring>

#include "tbl/codec.h"
#include "tbl/txt_checks.h"
#include "tbl/txt_kept_entries.h"

namespace strforge {
namespace {

// The most bytes the warnings show on either side of escape text (the
// excerpt of the import's warnings), and the longest escape.
constexpr size_t kAround = 20;
constexpr size_t kLongestEscape = 5;
// The shortest entry that no table holds once the save decodes it.
constexpr uint64_t kNoTableHolds = 65536;
constexpr size_t kSlice = size_t{64} << 10;

}  // namespace

void TxtLongLine::Add(std::string_view text) {
  // In slices, so that no more than one is copied at a time.
  while (text.size() > kSlice) {
    Add(text.substr(0, kSlice));
    text.remove_prefix(kSlice);
  }
  if (!lone_lf_ && std::memchr(text.data(), '\n', text.size())) lone_lf_ = true;
  if (!replacement_) {
    std::string joined = tail_;
    joined.append(text.substr(0, 2));
    replacement_ = joined.find(kUtf8Replacement) != std::string::npos ||
                   text.find(kUtf8Replacement) != std::string_view::npos;
  }
  tail_.append(text.substr(text.size() - std::min<size_t>(text.size(), 2)));
  tail_.erase(0, tail_.size() - std::min<size_t>(tail_.size(), 2));
  piece_.clear();
  decode_.Add(text, &piece_);
  TakeEntry(piece_);
}

void TxtLongLine::End() {
  std::string entry;
  decode_.End(&entry);
  TakeEntry(entry);
  if (!found_) {
    // An escape text that the last bytes began is whole now.
    for (size_t at = before_.find('<'); at != std::string::npos; at = before_.find('<', at + 1)) {
      size_t length = 0;
      if (ParseEscape(std::string_view(before_).substr(at), &length) < 0) continue;
      found_ = true;
      more_before_ = more_before_ || at > kAround;
      after_ = before_.substr(at);
      escape_length_ = length;
      before_ = before_.substr(at - std::min(at, kAround), std::min(at, kAround));
      break;
    }
  }
  save_decode_.End(&decoded_);
  saved_length_ += decoded_.size();
  decoded_.clear();
  overlong_ = saved_length_ >= kNoTableHolds;
  if (overlong_) std::string().swap(entry_);
}

void TxtLongLine::TakeEntry(std::string_view entry) {
  save_decode_.Add(entry, &decoded_);
  saved_length_ += decoded_.size();
  decoded_.clear();
  if (!overlong_) {
    entry_.append(entry);
    if (saved_length_ >= kNoTableHolds) {
      overlong_ = true;
      std::string().swap(entry_);
    }
  }
  if (found_) {
    const size_t room = escape_length_ + kAround + 1;
    if (after_.size() < room) after_.append(entry.substr(0, room - after_.size()));
    return;
  }
  // The first "<" that begins an escape, among those whose escape the
  // bytes so far settle; those of the last few wait for more.
  std::string& seen = seen_;
  seen.assign(before_);
  seen.append(entry);
  for (size_t at = seen.find('<'); at != std::string::npos && at + kLongestEscape <= seen.size();
       at = seen.find('<', at + 1)) {
    size_t length = 0;
    if (ParseEscape(std::string_view(seen).substr(at), &length) < 0) continue;
    found_ = true;
    more_before_ = more_before_ || at > kAround;
    before_ = seen.substr(at - std::min(at, kAround), std::min(at, kAround));
    escape_length_ = length;
    after_ = seen.substr(at, std::min(seen.size() - at, escape_length_ + kAround + 1));
    return;
  }
  const size_t keep = kAround + kLongestEscape - 1;
  if (seen.size() > keep) {
    more_before_ = true;
    seen.erase(0, seen.size() - keep);
  }
  before_.assign(seen);
}

std::string TxtLongLine::Entry() {
  if (!overlong_) return std::move(entry_);
  if (!found_) return "x";
  const bool more_after = after_.size() > escape_length_ + kAround;
  before_.append(after_, 0, std::min(after_.size(), escape_length_ + kAround));
  return EntryStandIn(more_before_, before_, more_after);
}

}  // namespace strforge
