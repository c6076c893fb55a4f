#include "tbl/txt_lines_past.h"

#include <algorithm>
#include <cstring>

#include "tbl/codec.h"
#include "tbl/txt_format.h"

namespace strforge {
namespace {

// The first `c` in [p, end), or end.
const char* Next(const char* p, const char* end, char c) {
  const void* found = std::memchr(p, c, static_cast<size_t>(end - p));
  return found ? static_cast<const char*>(found) : end;
}

// A line longer than this is taken as it comes: no line of a table's text
// is nearly as long, unless escapes make it so.
constexpr size_t kHeldLine = size_t{256} << 10;

// Counts a line past the kept ones and notes whether it is empty.
inline void CountPastLine(bool empty, uint64_t index, uint64_t* pending_empty,
                          TxtFindings* findings) {
  ++findings->lines_past;
  // An empty line is noted once the next one shows it is not the last.
  if (*pending_empty != 0) findings->empty_past.Add(*pending_empty - 1);
  *pending_empty = empty ? index + 1 : 0;
}

}  // namespace

void NotePastEntry(const std::string* entry, bool empty, uint64_t index, uint64_t* pending_empty,
                   TxtFindings* findings) {
  CountPastLine(empty, index, pending_empty, findings);
  // An entry holds escape text exactly where decoding it again changes it.
  if (!entry || entry->find('<') == std::string::npos || DecodeText(*entry) == *entry) return;
  TxtSightings& found = findings->escape_text_past;
  if (found.count < TxtSightings::kKept) findings->escape_text_entries[found.count] = *entry;
  found.Add(index);
}

void NotePastLine(std::string_view line, uint64_t index, uint64_t* pending_empty,
                  TxtFindings* findings) {
  // A line without '<' decodes to itself.
  if (line.find('<') == std::string_view::npos) {
    CountPastLine(line.empty(), index, pending_empty, findings);
    return;
  }
  const std::string entry = DecodeText(line);
  NotePastEntry(&entry, false, index, pending_empty, findings);
}

TxtLinesPast::TxtLinesPast(TxtFindings* findings, uint64_t index, uint64_t at, char line_break)
    : findings_(*findings), line_break_(line_break), count_(index), at_(at),
      skip_lf_(line_break == '\r' && at > 0),
      utf8_(findings->bom == TxtBom::kUtf8 && findings->utf8_text), lf_seen_(at > 0) {}

void TxtLinesPast::KeepEntries(std::vector<std::string>* entries) {
  entries_.emplace(entries, &findings_);
  utf8_skip_ = 3;
}

void TxtLinesPast::Add(std::string_view bytes) {
  if (!lf_seen_ && line_break_ == '\n') {
    lf_seen_ = std::memchr(bytes.data(), '\n', bytes.size()) != nullptr;
  }
  if (utf8_) {
    // A piece is checked up to the last byte, among its last four, that is
    // no continuation byte: the sequence that byte begins may go on in the
    // next piece, and waits for it.
    std::string joined;
    std::string_view whole = bytes;
    const size_t skip = static_cast<size_t>(std::min<uint64_t>(utf8_skip_, whole.size()));
    whole.remove_prefix(skip);
    utf8_skip_ -= skip;
    if (!utf8_carry_.empty()) {
      joined = utf8_carry_;
      joined.append(whole);
      whole = joined;
    }
    size_t cut = whole.size();
    for (size_t back = 1; back <= 4 && back <= whole.size(); ++back) {
      if ((static_cast<unsigned char>(whole[whole.size() - back]) & 0xC0) != 0x80) {
        cut = whole.size() - back;
        break;
      }
    }
    uint64_t letters = 0;
    if (IsUtf8(whole.substr(0, cut), &letters)) {
      findings_.utf8_letters += letters;
      utf8_carry_ = std::string(whole.substr(cut));
    } else {
      utf8_ = false;
      findings_.utf8_text = false;
    }
  }

  const char* p = bytes.data();
  const char* end = p + bytes.size();
  // NULs are looked for through the piece at once, and again only past a
  // line that holds one.
  const char* nul = Next(p, end, '\0');
  while (p < end && !ended_) {
    if (skip_lf_) {
      skip_lf_ = false;
      if (*p == '\n') {
        ++p;
        ++at_;
        continue;
      }
    }
    bool began_here = false;
    if (!in_line_) {
      if (*p == '\0') {
        ended_ = true;
        text_end_ = at_;
        break;
      }
      in_line_ = began_here = true;
      ++count_;
    }
    const char* brk = Next(p, end, line_break_);
    if (nul < p) nul = Next(p, end, '\0');
    const char* kept_end = brk;
    if (in_nul_) {
      nul_bytes_ += static_cast<uint64_t>(brk - p);
      kept_end = p;
    } else if (nul < brk) {
      in_nul_ = true;
      nul_bytes_ = static_cast<uint64_t>(brk - nul);
      kept_end = nul;
    }
    if (brk < end && began_here) {
      // The whole line is in this piece: it is looked at where it stands.
      EndLine(std::string_view(p, static_cast<size_t>(kept_end - p)));
    } else {
      const std::string_view text(p, static_cast<size_t>(kept_end - p));
      if (long_ || line_.size() + text.size() > kHeldLine) {
        if (!long_) long_.emplace();
        long_->Add(line_);
        line_.clear();
        long_->Add(text);
      } else {
        line_.append(text);
      }
      if (brk < end) EndLine(line_);
    }
    at_ += static_cast<uint64_t>(brk - p);
    p = brk;
    if (brk < end) {
      ++p;
      ++at_;
      skip_lf_ = line_break_ == '\r';
    }
  }
}

void TxtLinesPast::EndLine(std::string_view line) {
  const uint64_t index = count_ - 1;
  if (in_nul_) findings_.nul_in_line.Add(index, nul_bytes_);
  if (long_ || line.size() > kHeldLine) {
    EndLongLine(line);
  } else {
    if (entries_ && index < kTblMostEntries) {
      entries_->AddLine(line);
    } else {
      NotePastLine(line, index, &pending_empty_, &findings_);
    }
    if (line.find('\n') != std::string_view::npos) findings_.lone_lf.Add(index);
    if (line.find(kUtf8Replacement) != std::string_view::npos) findings_.replacement.Add(index);
  }
  line_.clear();
  in_nul_ = false;
  nul_bytes_ = 0;
  in_line_ = false;
}

void TxtLinesPast::EndLongLine(std::string_view line) {
  const uint64_t index = count_ - 1;
  if (!long_) long_.emplace();
  long_->Add(line);
  long_->End();
  std::string entry = long_->Entry();
  if (entries_ && index < kTblMostEntries) {
    if (long_->Overlong()) {
      entries_->AddCounted(std::move(entry), long_->SavedLength());
    } else {
      entries_->Add(entry);
    }
  } else {
    NotePastEntry(&entry, false, index, &pending_empty_, &findings_);
  }
  if (long_->LoneLf()) findings_.lone_lf.Add(index);
  if (long_->Replacement()) findings_.replacement.Add(index);
  long_.reset();
}

void TxtLinesPast::End(uint64_t file_size) {
  if (utf8_ && !utf8_carry_.empty()) {
    uint64_t letters = 0;
    if (IsUtf8(utf8_carry_, &letters)) {
      findings_.utf8_letters += letters;
    } else {
      findings_.utf8_text = false;
    }
  }
  if (in_line_) EndLine(line_);
  findings_.last_empty_past = pending_empty_ != 0;
  if (ended_ && count_ > 0) {
    findings_.nul_end_line = count_;
    findings_.unread = file_size - text_end_ - 1;
  }
  if (line_break_ == '\n' && lf_seen_) findings_.lf_only_lines = count_;
}

}  // namespace strforge
