// The PO form of a table: a template of its entries' texts through the
// game's code page, and the entries back from a PO file, each through the
// page and then decoded as a line of the .txt is.
#include <cstdint>

#include "tbl/code_page.h"
#include "tbl/codec.h"
#include "tbl/po_format.h"
#include "tbl/read_to_end.h"
#include "tbl/tbl_file.h"

namespace strforge {

std::string TTblFile::EncodePot(const CodePage& page, const PoTemplateHeader& header) const {
  std::vector<std::string> texts(Items.size());
  // An LF is a line break of the message, which the PO form writes as \n.
  for (size_t i = 0; i < Items.size(); ++i) {
    AppendPageText(page, Items[i], &texts[i], {.escape_lf = false});
  }
  return WritePoTemplate(header, texts);
}

bool TTblFile::LoadPo(const std::string& path, const CodePage& page) {
  TblFailure failure{.path = path};
  std::unique_ptr<InputFile> file = OpenSource(path, &failure.sys_error);
  if (!file) Fail(kTblNoFile, TblStep::kLoadPoOpen, failure);
  if (!file->HasSize()) {
    // A pipe or a device: up to its end.
    file = ReadToEnd(*file, SIZE_MAX, [](std::string_view, size_t) { return false; },
                     &failure.sys_error, &failure.bytes_read);
    if (!file) {
      failure.file_size = failure.bytes_read;
      Fail(kTblNoFile, TblStep::kLoadPoRead, failure);
    }
  }
  const uint64_t size = file->Size();
  failure.file_size = size;
  std::string bytes(static_cast<size_t>(size), '\0');
  const size_t have = file->Read(bytes.data(), bytes.size(), &failure.sys_error);
  if (have < bytes.size()) {
    file.reset();
    failure.bytes_read = have;
    Fail(kTblNoFile, TblStep::kLoadPoRead, failure);
  }
  KeepStamp(*file);
  file.reset();

  PoCatalog catalog;
  if (!ReadPo(bytes, &catalog, &failure.po)) {
    Fail(failure.po.fault == PoFault::kNoMessages ? kTblEmpty : kTblMalformedPo,
         failure.po.fault == PoFault::kNoMessages ? TblStep::kLoadPoEmpty
                                                  : TblStep::kLoadPoMalformed,
         failure);
  }
  // Every entry is read before the table changes.
  std::vector<std::string> items(catalog.entries.size());
  std::string page_bytes;
  for (size_t i = 0; i < items.size(); ++i) {
    const PoEntry& entry = catalog.entries[i];
    page_bytes.clear();
    PageTextError error;
    if (!AppendPageBytes(page, entry.text, &page_bytes, &error)) {
      PoProblem& p = failure.po;
      const bool not_in_page = error.kind == PageTextError::Kind::kNotInPage;
      p.fault = not_in_page ? PoFault::kNotInPage : PoFault::kNotUtf8Text;
      PoPosition(bytes, entry, error.offset, &p.line, &p.column);
      p.has_index = true;
      p.index = i;
      p.character = error.character;
      p.detail = entry.text.substr(error.offset, error.length);
      p.page = &page;
      Fail(kTblNotInCodePage, not_in_page ? TblStep::kLoadPoNotInPage : TblStep::kLoadPoNotUtf8,
           failure);
    }
    items[i] = DecodeText(page_bytes);
  }
  Findings = TxtFindings();
  Findings.file_size = size;
  PoRead = PoCounts{catalog.untranslated, catalog.fuzzy, {}};
  PoRead.lines.reserve(items.size());
  for (const PoEntry& entry : catalog.entries) PoRead.lines.push_back(entry.line);
  Items = std::move(items);
  for (size_t i = 0; i < Items.size(); ++i) Fire(OnLoadTxt, static_cast<uint32_t>(i));
  return true;
}

}  // namespace strforge
