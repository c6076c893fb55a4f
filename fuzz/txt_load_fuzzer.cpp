// LoadTxt on any file bytes cuts the lines by the rules of the .txt form
// and decodes each as the literal sweep does, and notes in its findings
// what a byte-at-a-time reading sees; SaveTxt of what was loaded writes
// each entry encoded, CR LF between them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "decode_sweep.h"
#include "fuzz_check.h"
#include "tbl/codec.h"
#include "tbl/tbl_file.h"
#include "tbl/txt_format.h"
#include "test_memory_disk.h"

namespace {

using strforge::TTblFile;

// What the findings say about lines, in a form to compare.
struct Seen {
  uint64_t count = 0;
  std::vector<std::pair<uint64_t, uint64_t>> first;  // line, bytes
  uint64_t last = 0;

  void Add(uint64_t line, uint64_t bytes) {
    if (first.size() < strforge::TxtSightings::kKept) first.emplace_back(line, bytes);
    ++count;
    last = line;
  }
  bool Is(const strforge::TxtSightings& s) const {
    if (s.count != count || (count > 0 && s.last_line != last)) return false;
    for (size_t i = 0; i < first.size(); ++i) {
      if (s.first[i].line != first[i].first || s.first[i].bytes != first[i].second) return false;
    }
    return true;
  }
};

struct Reference {
  std::vector<std::string> lines;
  Seen lone_lf, nul_in_line, replacement;
  uint64_t nul_end_line = 0, unread = 0, lf_only_lines = 0;
};

// The line rules, one byte at a time: at the start of a line a NUL or the
// end of the file ends the text; a line runs to the next CR, which ends it
// together with one LF right after it, or, in a file with LF bytes and not
// a single CR, to the next LF; a NUL inside a line drops the rest of that
// line up to its end. On the way, what an export never writes.
Reference LinesReference(const std::string& file) {
  Reference r;
  size_t i = 0;
  const bool lf_ends =
      file.find('\r') == std::string::npos && file.find('\n') != std::string::npos;
  const char line_break = lf_ends ? '\n' : '\r';
  while (i < file.size() && file[i] != '\0') {
    std::string line;
    size_t cut = 0;  // where the NUL stood, plus one
    while (i < file.size() && file[i] != line_break) {
      if (file[i] == '\0' && !cut) cut = i + 1;
      if (!cut) line += file[i];
      ++i;
    }
    const uint64_t index = r.lines.size();
    if (cut) r.nul_in_line.Add(index, i - (cut - 1));
    if (line.find('\n') != std::string::npos) r.lone_lf.Add(index, 0);
    if (line.find("\xEF\xBF\xBD") != std::string::npos) r.replacement.Add(index, 0);
    r.lines.push_back(line);
    if (i == file.size()) break;
    ++i;  // the CR, or the LF
    if (!lf_ends && i < file.size() && file[i] == '\n') ++i;
  }
  if (i < file.size() && !r.lines.empty()) {
    r.nul_end_line = r.lines.size();
    r.unread = file.size() - i - 1;
  }
  if (lf_ends) r.lf_only_lines = r.lines.size();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  strforge::MemoryDisk disk(strforge::PosixPaths());
  disk.AddFile("/in.txt", file);
  TTblFile table(disk);
  table.Items = {"earlier"};

  const Reference reference = LinesReference(file);
  const std::vector<std::string>& lines = reference.lines;
  const uint32_t code = CodeOf(table, &TTblFile::LoadTxt, "/in.txt");
  // UTF-16 text is refused as a file without lines is.
  if (lines.empty() || table.Findings.utf16 != strforge::TxtUtf16::kNone) {
    FUZZ_CHECK(code == strforge::kTblEmpty);
    FUZZ_CHECK(table.Items.empty());
    return 0;
  }
  FUZZ_CHECK(code == 0);
  const strforge::TxtFindings& found = table.Findings;
  FUZZ_CHECK(reference.lone_lf.Is(found.lone_lf));
  FUZZ_CHECK(reference.nul_in_line.Is(found.nul_in_line));
  FUZZ_CHECK(reference.replacement.Is(found.replacement));
  FUZZ_CHECK(found.nul_end_line == reference.nul_end_line);
  FUZZ_CHECK(found.unread == reference.unread);
  FUZZ_CHECK(found.lf_only_lines == reference.lf_only_lines);
  // Lines past the most a table takes are counted, not kept.
  const size_t kept = std::min(lines.size(), strforge::kTblMostEntries);
  FUZZ_CHECK(table.Items.size() == kept);
  FUZZ_CHECK(found.lines_past == lines.size() - kept);
  std::string want;
  for (size_t i = 0; i < kept; ++i) {
    FUZZ_CHECK_BYTES(table.Items[i], strforge::DecodeSweepLiteral(lines[i]));
    if (i > 0) want += "\r\n";
    want += strforge::EncodeText(table.Items[i]);
  }

  FUZZ_CHECK(CodeOf(table, &TTblFile::SaveTxt, "/out.txt") == 0);
  std::string written;
  FUZZ_CHECK(disk.Contents("/out.txt", &written));
  FUZZ_CHECK_BYTES(written, want);
  return 0;
}
