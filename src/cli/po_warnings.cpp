#include "cli/po_warnings.h"

#include "cli/table_warnings.h"
#include "cli/warning_list.h"
#include "cli/wording.h"

namespace strforge {
namespace {

// `"<65>"`, and in *excerpt the text around it when it has more to show.
std::string EscapeText(const std::string& entry, std::string* excerpt) {
  size_t length = 0;
  const size_t at = FindEscapeText(entry, &length);
  const std::string text = entry.substr(at, length);
  const std::string around = Excerpt(entry, at, length);
  *excerpt = around == text ? std::string() : ": \"" + around + "\"";
  return "\"" + text + "\"";
}

}  // namespace

std::string PoEntryName(uint64_t index, const std::vector<uint64_t>& lines) {
  std::string name = "entry " + Grouped(index);
  if (index < lines.size()) name += " (line " + Grouped(lines[index]) + ")";
  return name;
}

std::vector<std::string> PoExportWarnings(std::string_view path,
                                          const std::vector<std::string>& items) {
  const std::vector<uint64_t> no_lines;
  WarningList warnings(path, [&](uint64_t i) { return PoEntryName(i, no_lines); });
  // The template writes such text as it is, and the import decodes it.
  warnings.Each(EntriesWithEscapeText(items), [&](size_t i) {
    std::string excerpt;
    const std::string text = EscapeText(items[i], &excerpt);
    return PoEntryName(i, no_lines) + " holds " + text + ", which an import turns into a byte" +
           excerpt;
  });
  return warnings.Take();
}

std::vector<std::string> PoImportWarnings(std::string_view path,
                                          const std::vector<std::string>& items,
                                          const std::vector<uint64_t>& lines) {
  WarningList warnings(path, [&](uint64_t i) { return PoEntryName(i, lines); });
  // SaveTbl decodes every entry once more: what is still escape text after
  // the first decoding becomes a byte in the .tbl.
  warnings.Each(EntriesWithEscapeText(items), [&](size_t i) {
    std::string excerpt;
    const std::string text = EscapeText(items[i], &excerpt);
    return PoEntryName(i, lines) + " still holds " + text +
           " after decoding, and the .tbl gets the byte it names instead" + excerpt;
  });
  // An empty entry takes no bytes: its offset equals the next one, or the
  // file size when it is the last, and the reader refuses both.
  std::vector<size_t> empty = EmptyEntries(items);
  const bool last_empty = !empty.empty() && empty.back() + 1 == items.size();
  if (last_empty) empty.pop_back();
  warnings.Each(empty, [&](size_t i) {
    return PoEntryName(i, lines) + " is empty: offsets " + Grouped(i) + " and " +
           Grouped(i + 1) +
           " of the .tbl come out equal, which the tool refuses to read back (code 2)";
  });
  if (last_empty) {
    const size_t last = items.size() - 1;
    warnings.Add(PoEntryName(last, lines) + (last == 0 ? ", the only one" : ", the last") +
                 ", is empty: offset " + Grouped(last) +
                 " of the .tbl comes out equal to its size, which the tool refuses to read "
                 "back (code 3)");
  }
  return warnings.Take();
}

}  // namespace strforge
