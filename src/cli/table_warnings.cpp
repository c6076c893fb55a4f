#include "cli/table_warnings.h"

#include "cli/txt_byte_warnings.h"
#include "cli/warning_list.h"
#include "cli/wording.h"
#include "tbl/codec.h"

namespace strforge {
namespace {

// `"<65>"`, then the excerpt around it when it has more to show.
std::string EscapeTextIn(const std::string& entry, std::string* excerpt) {
  size_t length = 0;
  const size_t at = FindEscapeText(entry, &length);
  const std::string text = entry.substr(at, length);
  const std::string around = Excerpt(entry, at, length);
  *excerpt = around == text ? std::string() : ": \"" + around + "\"";
  return "\"" + text + "\"";
}

// The entries of the table that `kept` names, then those of the lines
// past them that the load only counted.
TxtSightings Joined(const std::vector<size_t>& kept, const TxtSightings& past) {
  TxtSightings all;
  for (size_t i : kept) all.Add(i);
  for (size_t n = 0; n < past.count && n < TxtSightings::kKept; ++n) all.Add(past.first[n].line);
  all.count = kept.size() + past.count;
  if (past.count > 0) all.last_line = past.last_line;
  return all;
}

}  // namespace

size_t FindEscapeText(std::string_view text, size_t* length) {
  for (size_t at = FindEscapeStart(text); at != std::string_view::npos;
       at = FindEscapeStart(text, at + 1)) {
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
  WarningList warnings(path);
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
  WarningList warnings(path);
  AddTxtByteWarnings(items, findings, &warnings);
  // Past the entries that the table kept, the load noted what is told here.
  const uint64_t entries = items.size() + findings.lines_past;
  auto entry = [&](uint64_t i) -> const std::string& {
    if (i < items.size()) return items[i];
    const TxtSightings& past = findings.escape_text_past;
    size_t n = 0;
    while (n + 1 < TxtSightings::kKept && past.first[n].line != i) ++n;
    return findings.escape_text_entries[n];
  };
  // SaveTbl decodes every entry once more: what is still escape text after
  // the first decoding becomes a byte in the .tbl.
  warnings.Each(Joined(EntriesWithEscapeText(items), findings.escape_text_past),
                [&](const TxtSighting& s) {
                  std::string excerpt;
                  const std::string text = EscapeTextIn(entry(s.line), &excerpt);
                  return EntryName(s.line) + " still holds " + text +
                         " after decoding, and the .tbl gets the byte it names instead" + excerpt;
                });
  // An empty entry takes no bytes: its offset equals the next one, or the
  // file size when it is the last, and the reader refuses both.
  std::vector<size_t> empty = EmptyEntries(items);
  bool last_empty = findings.last_empty_past;
  if (findings.lines_past == 0) {
    last_empty = !empty.empty() && empty.back() + 1 == items.size();
    if (last_empty) empty.pop_back();
  }
  warnings.Each(Joined(empty, findings.empty_past), [](const TxtSighting& s) {
    const uint64_t i = s.line;
    return EntryName(i) + " is empty: offsets " + Grouped(i) + " and " + Grouped(i + 1) +
           " of the .tbl come out equal, which the tool refuses to read back (code 2)";
  });
  if (last_empty) {
    const uint64_t last = entries - 1;
    warnings.Add(EntryName(last) + (last == 0 ? ", the only one" : ", the last") +
                 ", is empty: offset " + Grouped(last) +
                 " of the .tbl comes out equal to its size, which the tool refuses to read "
                 "back (code 3)");
  }
  return warnings.Take();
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
