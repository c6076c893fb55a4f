#include "cli/diagnostics.h"

#include "console/console.h"
#include "console/terminal.h"
#include "fsutil/disk.h"
#include "tbl/codec.h"

namespace strforge {
namespace {

const char kPrefix[] = "strforge: ";


std::string EntryName(uint64_t index) {
  return "entry " + Grouped(index) + " (line " + Grouped(index + 1) + ")";
}


// What could not be done, then the system's reason when it gave one.
std::string WithReason(std::string what, const TblFailure& failure, std::string_view reason) {
  const std::string said = OneLine(reason);
  if (!said.empty()) what += ": " + said;
  if (failure.sys_error != 0) what += " (system error " + std::to_string(failure.sys_error) + ")";
  return what;
}

// A read that came back shorter than the file's size at its open.
std::string ReadStopped(const TblFailure& failure) {
  return "reading stopped after " + Grouped(failure.bytes_read) + " of its " +
         Count(failure.file_size, "byte", "bytes");
}

// No default: a step added to the table does not compile until it is worded.
std::string Reason(const TblFailure& f, std::string_view reason) {
  switch (f.step) {
    case TblStep::kRaised:
      return "the table's user raised this failure";
    case TblStep::kLoadTblFind:
      return "there is no file by that name to load, or it is a directory";
    case TblStep::kLoadTblOpen:
      return WithReason("cannot open the file for reading", f, reason);
    case TblStep::kLoadTblCountSize:
      return std::string(f.file_size == 0 ? "the file is empty" : "the file is 1 byte long") +
             ", too short to hold the count of entries (2 bytes); the file is damaged";
    case TblStep::kLoadTblOffsetsSize:
      return "the file is " + Grouped(f.file_size) + " bytes long, shorter than the " +
             Grouped(f.offsets_end) + " bytes that its count (" +
             Count(f.count, "entry", "entries") + ") and offsets take; the file is damaged";
    case TblStep::kLoadTblReadCount:
    case TblStep::kLoadTblReadOffsets:
    case TblStep::kLoadTblReadEntries:
    case TblStep::kLoadTxtRead:
      return WithReason(ReadStopped(f), f, reason);
    case TblStep::kLoadTblOffsetOrder:
      return "offset " + Grouped(f.index) + " (" + Grouped(f.offset) +
             ") is not greater than offset " + Grouped(f.index - 1) + " (" +
             Grouped(f.previous_offset) + "); the file is damaged";
    case TblStep::kLoadTblOffsetPastEnd:
      return "offset " + Grouped(f.index) + " (" + Grouped(f.offset) +
             ") is not smaller than the file size (" + Grouped(f.file_size) +
             "); the file is damaged";
    case TblStep::kSaveTblEntryStart:
      return EntryName(f.index) + " of " + Grouped(f.count) + " would begin at byte " +
             Grouped(f.entry_start) +
             ", past byte 65,535, the last that a 16-bit offset can name; nothing was written";
    case TblStep::kSaveTblLastLength:
      return EntryName(f.index) + ", the last, is " + Grouped(f.entry_length) +
             " bytes long, more than the 65,535 that the format holds in its last entry; "
             "nothing was written";
    case TblStep::kSaveTblDirectory:
    case TblStep::kSaveTxtDirectory:
      return WithReason("cannot create the directory " + PrintablePath(f.directory), f, reason);
    case TblStep::kSaveTblWrite:
      return WithReason("cannot write the file", f, reason);
    case TblStep::kSaveTblNoEntries:
      return "the table has no entries; the file holds only a count of 0";
    case TblStep::kLoadTxtOpen:
      return WithReason("cannot open the text file for reading", f, reason);
    case TblStep::kLoadTxtEmpty:
      return "the text file is empty; there is nothing to import";
    case TblStep::kLoadTxtFirstNul:
      return "the text file begins with a NUL byte, so it holds no lines; there is nothing to "
             "import";
    case TblStep::kLoadTxtUtf16:
      return "the text file begins with a NUL byte, so it holds no lines: it looks like UTF-16 "
             "big-endian text (a NUL in every other byte), and the tool reads 8-bit bytes as "
             "they stand; save the file in the game's 8-bit code page, as it was exported";
    case TblStep::kSaveTxtWrite:
      return WithReason("cannot write the text file", f, reason);
    case TblStep::kSaveRefused:
      return f.refusal;
  }
  return "failed at a step this tool does not know";  // no failure holds one
}

// The warnings about one file, each kind capped so that a batch of
// thousands of files stays readable.
class Warnings {
 public:
  explicit Warnings(std::string_view path) : head_(PrintablePath(path) + ": warning: ") {}

  void Add(std::string_view text) { lines_.push_back(head_ + std::string(text)); }

  // One line for each of the first entries found, then one for the rest.
  template <typename Describe>
  void Each(const std::vector<size_t>& found, Describe describe) {
    for (size_t n = 0; n < found.size() && n < kWarningsPerKind; ++n) Add(describe(found[n]));
    if (found.size() > kWarningsPerKind) More(found.size(), found.back());
  }
  template <typename Describe>
  void Each(const TxtSightings& found, Describe describe) {
    static_assert(kWarningsPerKind <= TxtSightings::kKept);
    for (size_t n = 0; n < found.count && n < kWarningsPerKind; ++n) Add(describe(found.first[n]));
    if (found.count > kWarningsPerKind) More(found.count, found.last_line);
  }

  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  void More(uint64_t found, uint64_t last) {
    Add(Count(found - kWarningsPerKind, "more entry", "more entries") + " like these, up to " +
        EntryName(last));
  }

  std::string head_;
  std::vector<std::string> lines_;
};

// `"<65>"`, then the excerpt around it when it has more to show.
std::string EscapeTextIn(const std::string& entry, std::string* excerpt) {
  size_t length = 0;
  const size_t at = FindEscapeText(entry, &length);
  const std::string text = entry.substr(at, length);
  const std::string around = Excerpt(entry, at, length);
  *excerpt = around == text ? std::string() : ": \"" + around + "\"";
  return "\"" + text + "\"";
}

const char* EncodingName(TxtUtf16 utf16) {
  return utf16 == TxtUtf16::kLittle ? "UTF-16 little-endian" : "UTF-16 big-endian";
}

// What the bytes of a .txt show that an export never writes there: an
// editor or a script that changed more than the text.
void ByteWarnings(const std::vector<std::string>& items, const TxtFindings& f,
                  Warnings* warnings) {
  const std::string gets = "the table gets " + Count(items.size(), "entry", "entries");
  struct Mark {
    const char* bytes;
    const char* name;
    size_t length;
  };
  const Mark marks[] = {{"", "", 0},
                        {"EF BB BF", "UTF-8", 3},
                        {"FF FE", "UTF-16 little-endian", 2},
                        {"FE FF", "UTF-16 big-endian", 2}};
  const Mark& mark = marks[static_cast<size_t>(f.bom)];
  if (f.utf16 != TxtUtf16::kNone) {
    // Its NUL bytes are what cuts the text; they are told here, not below.
    const std::string seen =
        f.bom == TxtBom::kNone
            ? std::string()
            : "it begins with the byte-order mark " + std::string(mark.bytes) + " and ";
    std::string cut = "the first NUL cuts line 1 short";
    if (f.nul_end_line > 0) {
      cut += " and the one at the start of line " + Grouped(f.nul_end_line + 1) +
             " ends the text";
    }
    warnings->Add("the file is " + std::string(EncodingName(f.utf16)) + " text (" + seen +
                  "line 1 has a NUL in every other byte), and the tool reads 8-bit bytes as "
                  "they stand: " + cut + ", so " + gets +
                  "; save the file in the game's 8-bit code page, as it was exported");
  } else if (f.bom != TxtBom::kNone) {
    warnings->Add("the file begins with " + std::string(mark.bytes) + ", the byte-order mark of " +
                  mark.name + ", and the tool reads 8-bit bytes as they stand: " + EntryName(0) +
                  " gets these " + Grouped(mark.length) +
                  " bytes in front of its text; harmless if the game's own text begins so, "
                  "otherwise save the file without a byte-order mark");
  }

  if (f.lf_only_lines > 0) {
    warnings->Add("the file holds line feeds (LF) but not a single CR: its line ends were "
                  "turned into LF, so it reads as one entry of " +
                  Count(f.lf_only_lines, "line", "lines") +
                  ", LF bytes and all; give it back CR LF line ends, which an export writes "
                  "between entries");
  } else {
    warnings->Each(f.lone_lf, [](const TxtSighting& s) {
      return EntryName(s.line) +
             " holds a line feed (LF) that does not follow a CR: the entry keeps the LF and "
             "the text after it, up to the next CR; lines end with CR LF, and an LF that "
             "belongs in an entry is written <10>";
    });
  }

  if (f.utf16 == TxtUtf16::kNone) {
    warnings->Each(f.nul_in_line, [](const TxtSighting& s) {
      const std::string dropped =
          s.bytes == 1 ? "the NUL, the last byte of its line, is dropped"
                       : "the last " + Grouped(s.bytes) + " bytes of its line, from the NUL on, "
                         "are dropped";
      return EntryName(s.line) + " holds a NUL byte, which ends the entry: " + dropped +
             "; remove the NUL, or write <0> where the entry needs that byte";
    });
    if (f.nul_end_line > 0) {
      const std::string after =
          f.unread == 0
              ? "nothing follows the NUL"
              : "the " + Count(f.unread, "byte after the NUL is", "bytes after the NUL are") +
                    " not read";
      warnings->Add("line " + Grouped(f.nul_end_line + 1) +
                    " begins with a NUL byte, which ends the text: " + gets + ", and " + after +
                    "; remove the NUL, or write <0> where an entry needs that byte");
    }
  }

  warnings->Each(f.replacement, [](const TxtSighting& s) {
    return EntryName(s.line) +
           " holds EF BF BD, the UTF-8 form of U+FFFD, the replacement character: an editor "
           "writes it for bytes it could not read, and the .tbl gets these 3 bytes instead of "
           "what stood there; harmless if the game's own text holds them, otherwise make the "
           "edit again on a fresh export, in an editor set to the game's 8-bit code page";
  });
}

}  // namespace

namespace {

void WriteDiagnosticLine(std::string_view text) {
  std::string line = kPrefix;
  line += text;
  line += '\n';
  WriteStandardError(line);  // in one write, so that lines stay whole
}

}  // namespace

void WriteDiagnostic(std::string_view text) {
  // What standard output holds happened before: with both streams in one
  // file or pipe, it must come first.
  FlushOutput();
  WriteDiagnosticLine(text);
}

size_t FindEscapeText(std::string_view text, size_t* length) {
  for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (ParseEscape(text.substr(at), length) >= 0) return at;
  }
  return std::string_view::npos;
}

std::vector<size_t> EntriesWithEscapeText(const std::vector<std::string>& items) {
  std::vector<size_t> found;
  size_t length = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (FindEscapeText(items[i], &length) != std::string_view::npos) found.push_back(i);
  }
  return found;
}

std::vector<size_t> EmptyEntries(const std::vector<std::string>& items) {
  std::vector<size_t> found;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].empty()) found.push_back(i);
  }
  return found;
}

std::vector<std::string> ExportWarnings(std::string_view path,
                                        const std::vector<std::string>& items) {
  Warnings warnings(path);
  // EncodeText leaves such text as it is, and the import decodes it.
  warnings.Each(EntriesWithEscapeText(items), [&](size_t i) {
    std::string excerpt;
    const std::string text = EscapeTextIn(items[i], &excerpt);
    return EntryName(i) + " holds " + text + ", which an import turns into a byte" + excerpt;
  });
  // The last line is written without a line break after it; an empty one
  // leaves no trace that the reader could find.
  if (!items.empty() && items.back().empty()) {
    const size_t last = items.size() - 1;
    if (last == 0) {
      warnings.Add(EntryName(0) +
                   ", the only one, is empty: the .txt is written empty, and an import "
                   "refuses it (code 7)");
    } else {
      warnings.Add(EntryName(last) + ", the last, is empty: its line vanishes, and an import " +
                   "gives back " + Count(last, "entry", "entries") + ", not " +
                   Grouped(items.size()));
    }
  }
  return warnings.Take();
}

std::vector<std::string> ImportWarnings(std::string_view path,
                                        const std::vector<std::string>& items,
                                        const TxtFindings& findings) {
  Warnings warnings(path);
  ByteWarnings(items, findings, &warnings);
  // SaveTbl decodes every entry once more: what is still escape text after
  // the first decoding becomes a byte in the .tbl.
  warnings.Each(EntriesWithEscapeText(items), [&](size_t i) {
    std::string excerpt;
    const std::string text = EscapeTextIn(items[i], &excerpt);
    return EntryName(i) + " still holds " + text +
           " after decoding, and the .tbl gets the byte it names instead" + excerpt;
  });
  // An empty entry takes no bytes: its offset equals the next one, or the
  // file size when it is the last, and the reader refuses both.
  std::vector<size_t> empty = EmptyEntries(items);
  const bool last_empty = !empty.empty() && empty.back() + 1 == items.size();
  if (last_empty) empty.pop_back();
  warnings.Each(empty, [](size_t i) {
    return EntryName(i) + " is empty: offsets " + Grouped(i) + " and " + Grouped(i + 1) +
           " of the .tbl come out equal, which the tool refuses to read back (code 2)";
  });
  if (last_empty) {
    const size_t last = items.size() - 1;
    warnings.Add(EntryName(last) + (last == 0 ? ", the only one" : ", the last") +
                 ", is empty: offset " + Grouped(last) +
                 " of the .tbl comes out equal to its size, which the tool refuses to read "
                 "back (code 3)");
  }
  return warnings.Take();
}

std::string FailureLine(const TblFailure& failure, std::string_view reason) {
  return PrintablePath(failure.path) + ": " + Reason(failure, reason) + " (code " +
         std::to_string(failure.code) + ")";
}

std::string OutOfMemoryLine(std::string_view path) {
  return PrintablePath(path) + ": there is not enough memory to convert this file";
}

void DiagnoseOutOfMemory(std::string_view path) noexcept {
  try {
    WriteDiagnostic(OutOfMemoryLine(path));
  } catch (...) {
    // Not even for the line, or standard output failed: the report follows.
  }
}

void DiagnoseFailure(const TblFailure& failure) noexcept {
  try {
    const std::string reason =
        failure.sys_error != 0 ? RealDisk().ErrorText(failure.sys_error) : std::string();
    // Standard output was flushed by the report, or is what failed.
    WriteDiagnosticLine(FailureLine(failure, reason));
  } catch (...) {
    // Out of memory: the report itself still follows.
  }
}

std::string Count(uint64_t n, std::string_view one, std::string_view many) {
  std::string text = Grouped(n);
  text += ' ';
  text += n == 1 ? one : many;
  return text;
}

std::string Grouped(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string PrintablePath(std::string_view path) {
  std::string text;
  for (char c : path) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      text += "<" + std::to_string(b) + ">";
    } else {
      text += c;
    }
  }
  return text;
}

std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    const bool control = static_cast<unsigned char>(c) < 32 || c == 127;
    if (!control) {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string Excerpt(std::string_view entry, size_t at, size_t length) {
  std::string before;
  size_t begin = at;
  while (begin > 0) {
    const std::string piece = EncodeText(entry.substr(begin - 1, 1));
    if (before.size() + piece.size() > kExcerptContext) break;
    before.insert(0, piece);
    --begin;
  }
  std::string after;
  size_t end = at + length;
  while (end < entry.size()) {
    const std::string piece = EncodeText(entry.substr(end, 1));
    if (after.size() + piece.size() > kExcerptContext) break;
    after += piece;
    ++end;
  }
  std::string text = begin > 0 ? "..." : "";
  text += before;
  text += EncodeText(entry.substr(at, length));
  text += after;
  if (end < entry.size()) text += "...";
  return text;
}

}  // namespace strforge
