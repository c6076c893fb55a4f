#include "tbl/txt_lines_past.h"

#include <cstring>

#include "tbl/codec.h"

namespace strforge {
namespace {

// The first `c` in [p, end), or end.
const char* Next(const char* p, const char* end, char c) {
  const void* found = std::memchr(p, c, static_cast<size_t>(end - p));
  return found ? static_cast<const char*>(found) : end;
}

}  // namespace

void NotePastLine(std::string_view line, uint64_t index, uint64_t* pending_empty,
                  TxtFindings* findings) {
  ++findings->lines_past;
  // An empty line is noted once the next one shows it is not the last.
  if (*pending_empty != 0) findings->empty_past.Add(*pending_empty - 1);
  *pending_empty = line.empty() ? index + 1 : 0;
  // A line without '<' decodes to itself, and an entry holds escape text
  // exactly where decoding it again changes it.
  if (line.find('<') == std::string_view::npos) return;
  std::string entry = DecodeText(line);
  if (entry.find('<') == std::string::npos || DecodeText(entry) == entry) return;
  TxtSightings& found = findings->escape_text_past;
  if (found.count < TxtSightings::kKept) findings->escape_text_entries[found.count] = entry;
  found.Add(index);
}

TxtLinesPast::TxtLinesPast(TxtFindings* findings, uint64_t index, uint64_t at, char line_break)
    : findings_(*findings), line_break_(line_break), count_(index), at_(at),
      skip_lf_(line_break == '\r'), utf8_(findings->bom == TxtBom::kUtf8 && findings->utf8_text) {}

void TxtLinesPast::Add(std::string_view bytes) {
  if (utf8_) {
    // A piece is checked up to the last byte, among its last four, that is
    // no continuation byte: the sequence that byte begins may go on in the
    // next piece, and waits for it.
    std::string joined;
    std::string_view whole = bytes;
    if (!utf8_carry_.empty()) {
      joined = utf8_carry_;
      joined.append(bytes);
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
      line_.append(p, static_cast<size_t>(kept_end - p));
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
  NotePastLine(line, index, &pending_empty_, &findings_);
  if (line.find('\n') != std::string_view::npos) findings_.lone_lf.Add(index);
  if (line.find(kUtf8Replacement) != std::string_view::npos) findings_.replacement.Add(index);
  line_.clear();
  in_nul_ = false;
  nul_bytes_ = 0;
  in_line_ = false;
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
  if (ended_) {
    findings_.nul_end_line = count_;
    findings_.unread = file_size - text_end_ - 1;
  }
  if (line_break_ == '\n') findings_.lf_only_lines = count_;
}

}  // namespace strforge
