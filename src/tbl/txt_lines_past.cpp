#include "tbl/txt_lines_past.h"

#include <cstring>

#include "tbl/codec.h"

namespace strforge {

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
    : findings_(*findings),
      line_break_(line_break),
      count_(index),
      at_(at),
      skip_lf_(line_break == '\r'),
      utf8_(findings->bom == TxtBom::kUtf8 && findings->utf8_text) {}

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
  while (p < end && !ended_) {
    if (skip_lf_) {
      skip_lf_ = false;
      if (*p == '\n') {
        ++p;
        ++at_;
        continue;
      }
    }
    if (!in_line_) {
      if (*p == '\0') {
        ended_ = true;
        text_end_ = at_;
        break;
      }
      in_line_ = true;
      ++count_;
    }
    const char* brk = static_cast<const char*>(std::memchr(p, line_break_, end - p));
    const char* content_end = brk ? brk : end;
    if (in_nul_) {
      nul_bytes_ += static_cast<uint64_t>(content_end - p);
    } else {
      const char* nul = static_cast<const char*>(std::memchr(p, '\0', content_end - p));
      line_.append(p, (nul ? nul : content_end) - p);
      if (nul) {
        in_nul_ = true;
        nul_bytes_ = static_cast<uint64_t>(content_end - nul);
      }
    }
    at_ += static_cast<uint64_t>(content_end - p);
    p = content_end;
    if (brk) {
      EndLine();
      ++p;
      ++at_;
      skip_lf_ = line_break_ == '\r';
    }
  }
}

void TxtLinesPast::EndLine() {
  const uint64_t index = count_ - 1;
  if (in_nul_) findings_.nul_in_line.Add(index, nul_bytes_);
  NotePastLine(line_, index, &pending_empty_, &findings_);
  if (line_.find('\n') != std::string::npos) findings_.lone_lf.Add(index);
  if (line_.find(kUtf8Replacement) != std::string::npos) findings_.replacement.Add(index);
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
  if (in_line_) EndLine();
  findings_.last_empty_past = pending_empty_ != 0;
  if (ended_) {
    findings_.nul_end_line = count_;
    findings_.unread = file_size - text_end_ - 1;
  }
  if (line_break_ == '\n') findings_.lf_only_lines = count_;
}

}  // namespace strforge
