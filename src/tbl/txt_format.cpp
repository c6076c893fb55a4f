// The .txt text form: one encoded entry a line, CR LF between lines.
#include "tbl/txt_format.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "tbl/codec.h"
#include "tbl/tbl_file.h"
#include "tbl/txt_lines_past.h"
#include "tbl/txt_page_pieces.h"
#include "tbl/txt_read.h"
#include "tbl/txt_stream_copy.h"
#include "tbl/txt_utf16_pieces.h"

namespace strforge {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Little = "\xFF\xFE";
constexpr std::string_view kUtf16Big = "\xFE\xFF";

// The first `c` in [p, end), or end.
const char* Next(const char* p, const char* end, char c) {
  const void* found = std::memchr(p, c, static_cast<size_t>(end - p));
  return found ? static_cast<const char*>(found) : end;
}

// The first EF BF BD in [p, end), or end.
const char* NextReplacement(const char* p, const char* end) {
  const size_t at = std::string_view(p, static_cast<size_t>(end - p)).find(kUtf8Replacement);
  return at == std::string_view::npos ? end : p + at;
}

// Where the lines that a table takes end in the bytes read so far, found
// as the bytes come.
struct KeptLines {
  // Whether lines may end at LF: the text holds no CR, so far, and the file
  // can be read again, from its start, should one come later (a stream
  // through a copy of what it gave).
  bool lf_may_end = false;
  uint64_t crs = 0;
  uint64_t lfs = 0;
  char line_break = '\r';

  // Where the last line that a table takes ends in `text`, after its line
  // break, once the bytes from `from` on make up as many lines; npos
  // before.
  size_t End(std::string_view text, size_t from) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* p = Next(begin + from, end, '\r'); p < end; p = Next(p + 1, end, '\r')) {
      lf_may_end = false;
      if (++crs == kTblMostEntries) {
        line_break = '\r';
        return static_cast<size_t>(p + 1 - begin);
      }
    }
    if (!lf_may_end) return std::string_view::npos;
    for (const char* p = Next(begin + from, end, '\n'); p < end; p = Next(p + 1, end, '\n')) {
      if (++lfs < kTblMostEntries) continue;
      // Unless a NUL ended the text before; then it is read whole.
      lf_may_end = false;
      const size_t kept_end = static_cast<size_t>(p + 1 - begin);
      for (const char* nul = Next(begin + 1, p, '\0'); nul < p; nul = Next(nul + 1, p, '\0')) {
        if (nul[-1] == '\n') return std::string_view::npos;
      }
      line_break = '\n';
      return kept_end;
    }
    return std::string_view::npos;
  }
};

// Whether text through a code page can go through it as it comes, given
// its raw bytes so far and the page bytes of its kept lines. UTF-16 is
// converted and checked whole before its lines are cut, since a bad unit
// anywhere comes first; a NUL first, or a second mark, is read whole too.
bool PageTextStreams(std::string_view raw, std::string_view head) {
  TxtFindings marks;
  CheckEncoding(raw, raw.size(), &marks);
  if (marks.utf16 != TxtUtf16::kNone || marks.bom == TxtBom::kUtf16Little ||
      marks.bom == TxtBom::kUtf16Big) {
    return false;
  }
  if (marks.bom == TxtBom::kUtf8) raw.remove_prefix(kUtf8Bom.size());
  return !raw.starts_with('\0') && !raw.starts_with(kUtf8Bom) && !head.starts_with(kUtf8Bom);
}

// The page bytes of the first characters of UTF-16 text after its mark,
// for its marks; none where it goes through whole: as UTF-8 text does,
// where a NUL or a mark comes first.
std::optional<std::string> Utf16PageStart(std::string_view raw, bool big_endian,
                                          const CodePage& page) {
  std::string utf8, start;
  TxtUtf16Pieces(big_endian).Add(raw.substr(2, 2048), &utf8);
  TxtPagePieces(page).Add(utf8, &start);
  if (utf8.starts_with('\0') || utf8.starts_with(kUtf8Bom) || start.starts_with(kUtf8Bom)) {
    return std::nullopt;
  }
  return start;
}

}  // namespace

std::vector<std::string_view> SplitTxtLines(std::string_view text, TxtFindings* findings) {
  // Room for a line of every 32 bytes at first, so that a table of a few
  // KB makes its list once instead of growing it five or six times.
  std::vector<std::string_view> lines;
  lines.reserve(std::min(kTblMostEntries, text.size() / 32 + 1));
  const char* begin = text.data();
  const char* p = begin;
  const char* end = p + text.size();
  // NUL and EF BF BD are looked for through the whole text at once, and
  // again only past a line that holds one: a clean file costs one search
  // for each, not one a line.
  const char* nul = Next(p, end, '\0');
  const char* replacement = NextReplacement(p, end);
  // Lines end at CR. A text with LF bytes and not a single CR had its CR LF
  // line ends turned into LF (an export writes an LF in an entry as <10>):
  // its lines end at LF.
  const bool lf_ends = Next(p, end, '\r') == end && Next(p, end, '\n') != end;
  const char line_break = lf_ends ? '\n' : '\r';
  uint64_t count = 0;
  uint64_t pending_empty = 0;  // 1 + the index of an empty line past the kept ones
  while (p < end && *p != '\0') {
    const uint64_t index = count++;
    const char* cr = static_cast<const char*>(std::memchr(p, line_break, end - p));
    const char* line_end = cr ? cr : end;
    if (index == 0) CheckEncoding(text, static_cast<size_t>(line_end - begin), findings);
    if (nul < p) nul = Next(p, end, '\0');
    const char* kept_end = line_end;
    if (nul < line_end) {
      kept_end = nul;
      findings->nul_in_line.Add(index, static_cast<uint64_t>(line_end - nul));
    }
    if (index < kTblMostEntries) {
      lines.emplace_back(p, kept_end - p);
    } else {
      NotePastLine(std::string_view(p, kept_end - p), index, &pending_empty, findings);
    }
    if (std::memchr(p, '\n', kept_end - p)) findings->lone_lf.Add(index);
    if (replacement < p) replacement = NextReplacement(p, end);
    if (replacement < kept_end) findings->replacement.Add(index);
    if (!cr) break;
    p = cr + 1;
    if (!lf_ends && p < end && *p == '\n') ++p;
  }
  findings->last_empty_past = pending_empty != 0;
  if (p < end && *p == '\0' && count > 0) {
    findings->nul_end_line = count;
    findings->unread = findings->file_size - static_cast<uint64_t>(p - begin) - 1;
  }
  if (lf_ends) findings->lf_only_lines = count;
  return lines;
}

bool TTblFile::LoadTxt(const std::string& path) {
  TblFailure failure{.path = path};
  std::unique_ptr<InputFile> file = OpenSource(path, &failure.sys_error);
  if (!file) Fail(kTblNoFile, TblStep::kLoadTxtOpen, failure);
  TxtStreamCopy stream(*file);
  TxtRead read(file->HasSize() ? *file : static_cast<InputFile&>(stream));
  auto failed = [&]() {
    failure.bytes_read = read.BytesRead();
    failure.file_size = file->HasSize() ? read.Size() : read.BytesRead();
    failure.sys_error = read.Error();
    file.reset();
    Fail(kTblNoFile, TblStep::kLoadTxtRead, failure);
  };
  // The bytes up to the end of the text, or, where that is further, up to
  // the end of the last line a table takes.
  std::string bytes;
  TxtFindings found;
  std::vector<std::string_view> lines;
  size_t kept_end = std::string::npos;
  KeptLines kept{.lf_may_end = true};
  // Through a code page, the text as it goes through; none where the file
  // is read whole.
  std::optional<TxtPagePieces> page;
  bool whole = false;
  // Whether a CR came on a reading given up for it: lines end at CR.
  bool cr_known = false;
  // A text that fills the first piece before its kept lines end has a
  // line longer than a table's text: it is cut as it comes from its first
  // line on, its entries decoded into `entries`, so that no line is held
  // whole.
  bool from_start = false;
  std::vector<std::string> entries;
  // Through a code page, UTF-16 after its mark is converted before its
  // lines are cut: its NUL bytes end nothing, and it is read to its end.
  // Where it is not in hand whole, it is converted as it comes, and cut from
  // its first line on.
  bool utf16_text = false;
  std::optional<TxtUtf16Pieces> utf16;
  std::string utf16_start;
  bool raw_text = false;
  if (TxtCodePage && read.Room() > 0) {
    bytes.resize(std::min<size_t>(read.Room(), 2));
    size_t got = 0;
    if (!read.Read(bytes.data(), bytes.size(), &got)) failed();
    bytes.resize(got);
    utf16_text = bytes == kUtf16Little || bytes == kUtf16Big;
    if (utf16_text) read.ReadToEnd();
  }
  size_t scanned = 0;  // the bytes the kept lines were looked for in
  for (;;) {
    while (read.Room() > 0) {
      const size_t from = bytes.size();
      bytes.resize(from + std::min(read.Room(), kTxtFirstRead));
      size_t got = 0;
      if (!read.Read(bytes.data() + from, bytes.size() - from, &got)) failed();
      bytes.resize(from + got);
      if (whole || read.Stopped()) continue;
      kept_end = kept.End(bytes, scanned);
      scanned = bytes.size();
      if (kept_end != std::string::npos) break;
      if (bytes.size() >= kTxtFirstRead && bytes[0] != '\0') {
        from_start = true;
        kept_end = 0;
        kept.line_break = kept.crs > 0 || cr_known ? '\r' : '\n';
        break;
      }
    }
    if (utf16_text && kept_end != std::string::npos && read.Room() > 0) {
      if (std::optional<std::string> start =
              Utf16PageStart(bytes, bytes.starts_with(kUtf16Big), *TxtCodePage)) {
        utf16.emplace(bytes.starts_with(kUtf16Big));
        utf16_start = std::move(*start);
        from_start = true;
        kept.line_break = '\n';
      }
    }
    // A stream whose lines end at LF is copied from here on, since a CR
    // may still come; where it cannot be, it is held whole.
    if (kept_end != std::string::npos && kept.line_break == '\n' && !file->HasSize() &&
        !from_start && !stream.Begin(bytes)) {
      whole = true;
      kept_end = std::string::npos;
      continue;
    }
    std::string raw;
    // Text that looks like UTF-16 without a mark does not go through the
    // page: its bytes are cut as they stand, and refused as UTF-16 where
    // its first line shows it. Its size is then the bytes that were read.
    TxtFindings marks;
    if (TxtCodePage) CheckMarks(bytes, bytes.size(), &marks);
    raw_text = TxtCodePage && marks.utf16 != TxtUtf16::kNone && marks.bom == TxtBom::kNone;
    if (kept_end != std::string::npos && TxtCodePage && !raw_text) {
      // The kept lines are cut from their page bytes, which the raw bytes
      // after them join as they come.
      page.emplace(*TxtCodePage);
      raw.swap(bytes);
      const size_t mark = utf16 ? 2 : raw.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
      if (from_start) kept_end = mark;
      page->Add(std::string_view(raw).substr(mark, kept_end - mark), &bytes);
      if (!utf16 && !PageTextStreams(raw, bytes)) {
        // Read whole, and cut as a whole: no entry was kept.
        page.reset();
        bytes.swap(raw);
        whole = true;
        from_start = false;
        kept_end = std::string::npos;
        continue;
      }
    }
    if (kept_end == std::string::npos) {
      if (!read.Finish()) failed();
      break;
    }
    // The lines after those are cut as they come and let go. Lines that
    // end at LF do so only while no CR comes.
    const size_t head = page ? bytes.size() : kept_end;
    lines = SplitTxtLines(std::string_view(bytes).substr(0, head), &found);
    // The first bytes of the text, for its marks; through a code page
    // the page bytes of enough of them.
    std::string_view start = bytes;
    std::string page_start;
    if (from_start && page) {
      if (utf16) {
        page_start.swap(utf16_start);
      } else {
        TxtPagePieces(*TxtCodePage).Add(std::string_view(raw).substr(kept_end, 1024),
                                        &page_start);
      }
      start = page_start;
    }
    if (from_start) {
      const size_t first_break = start.find(kept.line_break);
      CheckMarks(start, first_break == std::string::npos ? start.size() : first_break, &found);
      found.utf8_text = found.bom == TxtBom::kUtf8;
    }
    TxtLinesPast past(&found, lines.size(), head, kept.line_break);
    if (from_start) past.KeepEntries(&entries);
    // From the first line on, lines that end at LF are cut at CR too: a CR
    // after all makes the first line run up to it, and that cut goes on.
    TxtFindings found_cr;
    std::vector<std::string> entries_cr;
    std::optional<TxtLinesPast> past_cr;
    if (from_start && kept.line_break == '\n') {
      const size_t first_cr = start.find('\r');
      CheckMarks(start, first_cr == std::string::npos ? start.size() : first_cr, &found_cr);
      found_cr.utf8_text = found_cr.bom == TxtBom::kUtf8;
      past_cr.emplace(&found_cr, 0, 0, '\r');
      past_cr->KeepEntries(&entries_cr);
    }
    uint64_t text_size = head;
    bool cr_came = false;
    std::string converted, utf8;
    auto cut = [&](std::string_view piece) {
      if (kept.line_break == '\n' && piece.find('\r') != std::string_view::npos) {
        if (!past_cr) {
          cr_came = true;
          return;
        }
        kept.line_break = '\r';
      }
      if (kept.line_break == '\n' || !past_cr) past.Add(piece);
      if (past_cr) past_cr->Add(piece);
    };
    auto add = [&](std::string_view piece) {
      if (utf16) {
        utf8.clear();
        utf16->Add(piece, &utf8);
        piece = utf8;
      }
      if (page) {
        converted.clear();
        page->Add(piece, &converted);
        piece = converted;
      }
      text_size += piece.size();
      cut(piece);
    };
    add(std::string_view(page ? raw : bytes).substr(kept_end));
    std::string().swap(raw);
    if (from_start) std::string().swap(bytes);
    std::string piece(kTxtPiece, '\0');
    while (!cr_came && read.Room() > 0) {
      size_t got = 0;
      if (!read.Read(piece.data(), piece.size(), &got)) failed();
      add(std::string_view(piece).substr(0, got));
    }
    if (!cr_came) {
      if (!read.Finish()) failed();
      if (page) {
        converted.clear();
        if (utf16) {
          utf8.clear();
          utf16->End(&utf8);
          page->Add(utf8, &converted);
        }
        page->End(&converted);
        text_size += converted.size();
        cut(converted);
      }
      const uint64_t size = page || raw_text ? text_size : read.Size();
      if (past_cr && kept.line_break == '\r') {
        past_cr->End(size);
        found = std::move(found_cr);
        entries = std::move(entries_cr);
      } else {
        past.End(size);
      }
      found.file_size = size;
      break;
    }
    // A CR after all: every line ends at CR, the first one too.
    if (!read.Rewind()) failed();
    cr_known = true;
    from_start = false;
    entries.clear();
    kept = KeptLines();
    scanned = 0;
    kept_end = std::string::npos;
    lines.clear();
    found = TxtFindings();
    page.reset();
    std::string().swap(bytes);
  }
  const uint64_t size = read.Size();
  failure.file_size = size;
  KeepStamp(*file);
  file.reset();
  if (utf16 && utf16->Failed()) {
    // Half a surrogate pair anywhere comes before all else.
    failure.code_page = TxtCodePage;
    failure.line = utf16->BadAt().line;
    failure.column = utf16->BadAt().column;
    failure.text_bytes = utf16->BadBytes();
    Fail(kTblNotInCodePage, TblStep::kLoadTxtNotUtf16, failure);
  }
  if (page) {
    failure.code_page = TxtCodePage;
    PageFault fault;
    if (page->FaultInText(kept.line_break, &fault)) FailThroughCodePage(fault, failure);
    // Past a fault after the text's end its bytes stand as they are.
    const uint64_t text_end = page->TextEndBeforeFault(kept.line_break);
    if (text_end != TxtPagePieces::kNone) found.unread = page->Size() - text_end - 1;
  }
  if (kept_end == std::string::npos) {
    if (TxtCodePage) ReadThroughCodePage(&bytes, failure);
    found.file_size = TxtCodePage ? bytes.size() : size;
    lines = SplitTxtLines(bytes, &found);
  }
  Findings = std::move(found);
  // Through a code page the mark was taken as such: a second one is text.
  // And the bytes of a page other than UTF-8 that spell EF BF BD are no
  // U+FFFD, which such a page cannot hold.
  if (TxtCodePage) Findings.bom = TxtBom::kNone;
  if (TxtCodePage && !TxtCodePage->IsUtf8()) Findings.replacement = TxtSightings();
  // 8-bit lines would cut UTF-16 text at the NUL of its first letter: no
  // table is made of it.
  if (Findings.utf16 != TxtUtf16::kNone) {
    Items.clear();
    failure.utf16 = Findings.utf16;
    failure.bom = Findings.bom;
    Fail(kTblEmpty, TblStep::kLoadTxtUtf16Text, failure);
  }
  if (from_start) {
    Items = std::move(entries);
  } else {
    Items.resize(lines.size());
  }
  if (Items.empty()) {
    if (size == 0) Fail(kTblEmpty, TblStep::kLoadTxtEmpty, failure);
    // Text saved as UTF-16 big-endian without a byte-order mark begins
    // with the NUL of its first letter.
    TxtFindings encoding;
    CheckEncoding(bytes, bytes.size(), &encoding);
    Fail(kTblEmpty,
         encoding.utf16 == TxtUtf16::kBig ? TblStep::kLoadTxtUtf16 : TblStep::kLoadTxtFirstNul,
         failure);
  }
  for (size_t i = 0; i < Items.size(); ++i) {
    if (!from_start) {
      std::string& item = Items[i];
      item.resize(lines[i].size());
      item.resize(DecodeTextAt(lines[i], item.data()) - item.data());
    }
    Fire(OnLoadTxt, static_cast<uint32_t>(i));
  }
  return true;
}

std::string TTblFile::EncodeTxt() const {
  size_t total = 2 * Items.size();
  size_t longest = 0;
  for (const std::string& item : Items) {
    total += item.size();
    longest = std::max(longest, item.size());
  }
  std::string bytes;
  if (TxtCodePage) {
    // Through a code page a letter may take more bytes in UTF-8.
    bytes.reserve(total + total / 2);
    for (size_t i = 0; i < Items.size(); ++i) {
      if (i > 0) bytes += "\r\n";
      AppendPageText(*TxtCodePage, Items[i], &bytes, {.text_start = i == 0});
    }
    return bytes;
  }
  // Each entry is written straight into room made for its longest text;
  // the room grows, as the string would, only where escapes are many.
  bytes.resize(total + total / 8 + EncodedRoom(longest));
  size_t used = 0;
  for (size_t i = 0; i < Items.size(); ++i) {
    const size_t need = used + 2 + EncodedRoom(Items[i].size());
    if (need > bytes.size()) bytes.resize(std::max(need, 2 * bytes.size()));
    char* at = bytes.data() + used;
    if (i > 0) {
      at[0] = '\r';
      at[1] = '\n';
      at += 2;
    }
    used = EncodeTextAt(Items[i], at) - bytes.data();
  }
  bytes.resize(used);
  return bytes;
}

bool TTblFile::SaveTxt(const std::string& path) {
  if (Items.empty()) return false;
  return SaveTxtBytes(path, EncodeTxt());
}

bool TTblFile::SaveTxtBytes(const std::string& path, std::string_view bytes,
                            const DirectoryFailure* missing_directory) {
  std::unique_ptr<SaveHandle> handle = ExamineSave(TblForm::kTxt, path, missing_directory);
  return handle && SaveThrough(TblForm::kTxt, *handle, bytes);
}

}  // namespace strforge
