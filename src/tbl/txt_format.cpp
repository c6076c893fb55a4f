// The .txt text form: one encoded entry a line, CR LF between lines.
#include "tbl/txt_format.h"

#include <algorithm>
#include <cstring>

#include "tbl/codec.h"
#include "tbl/read_to_end.h"
#include "tbl/tbl_file.h"

namespace strforge {

namespace {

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

// Whether a NUL in text[from, size) stands where a line begins, so that the
// text ends there. Every CR ends a line and takes one LF right after it
// along, so a line begins after a CR or a CR LF.
bool TextEndsIn(std::string_view text, size_t from) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  for (const char* p = Next(begin + from, end, '\0'); p < end; p = Next(p + 1, end, '\0')) {
    const size_t at = static_cast<size_t>(p - begin);
    if (at == 0 || p[-1] == '\r' || (p[-1] == '\n' && at >= 2 && p[-2] == '\r')) return true;
  }
  return false;
}

// A line past the most a table takes: counted, and noted as the import's
// warnings need it, not kept. A line without '<' decodes to itself, and
// an entry holds escape text exactly where decoding it again changes it.
void NotePastLine(std::string_view line, uint64_t index, uint64_t* pending_empty,
                  TxtFindings* findings) {
  ++findings->lines_past;
  // An empty line is noted once the next one shows it is not the last.
  if (*pending_empty != 0) findings->empty_past.Add(*pending_empty - 1);
  *pending_empty = line.empty() ? index + 1 : 0;
  if (line.find('<') == std::string_view::npos) return;
  std::string entry = DecodeText(line);
  if (entry.find('<') == std::string::npos || DecodeText(entry) == entry) return;
  TxtSightings& found = findings->escape_text_past;
  if (found.count < TxtSightings::kKept) findings->escape_text_entries[found.count] = entry;
  found.Add(index);
}

}  // namespace

std::vector<std::string_view> SplitTxtLines(std::string_view text, TxtFindings* findings) {
  std::vector<std::string_view> lines;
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
  std::unique_ptr<InputFile> file = disk_.OpenForRead(path, &failure.sys_error);
  if (!file) Fail(kTblNoFile, TblStep::kLoadTxtOpen, failure);
  if (!file->HasSize()) {
    // Up to its end, or to the end of the text.
    file = ReadToEnd(*file, SIZE_MAX, TextEndsIn, &failure.sys_error, &failure.bytes_read);
    if (!file) {
      failure.file_size = failure.bytes_read;
      Fail(kTblNoFile, TblStep::kLoadTxtRead, failure);
    }
  }
  const uint64_t size = file->Size();
  failure.file_size = size;
  // Read in growing pieces, up to the end of the text: a NUL where a line
  // would begin ends it, and nothing after it is needed.
  std::string bytes;
  size_t have = 0;
  for (;;) {
    const size_t want = static_cast<size_t>(
        std::min<uint64_t>(size, std::max<uint64_t>(kTxtFirstRead, uint64_t{2} * have)));
    bytes.resize(want);
    const size_t from = have;
    have += file->Read(bytes.data() + from, want - from, &failure.sys_error);
    if (have < want) {
      // The file came back shorter than its size: a failed read.
      file.reset();
      failure.bytes_read = have;
      Fail(kTblNoFile, TblStep::kLoadTxtRead, failure);
    }
    if (have == size || TextEndsIn(bytes, from)) break;
  }
  KeepStamp(*file);
  file.reset();
  if (TxtCodePage) ReadThroughCodePage(&bytes, failure);

  Findings = TxtFindings();
  Findings.file_size = TxtCodePage ? bytes.size() : size;
  std::vector<std::string_view> lines = SplitTxtLines(bytes, &Findings);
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
  Items.resize(lines.size());
  if (lines.empty()) {
    if (size == 0) Fail(kTblEmpty, TblStep::kLoadTxtEmpty, failure);
    // Text saved as UTF-16 big-endian without a byte-order mark begins
    // with the NUL of its first letter.
    TxtFindings encoding;
    CheckEncoding(bytes, bytes.size(), &encoding);
    Fail(kTblEmpty,
         encoding.utf16 == TxtUtf16::kBig ? TblStep::kLoadTxtUtf16 : TblStep::kLoadTxtFirstNul,
         failure);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string& item = Items[i];
    item.resize(lines[i].size());
    item.resize(DecodeTextAt(lines[i], item.data()) - item.data());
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
