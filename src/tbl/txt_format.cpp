// The .txt text form: one encoded entry a line, CR LF between lines.
#include "tbl/txt_format.h"

#include <cstring>

#include "tbl/codec.h"
#include "tbl/tbl_file.h"

namespace strforge {

std::vector<std::string_view> SplitTxtLines(std::string_view text) {
  std::vector<std::string_view> lines;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && *p != '\0') {
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', end - p));
    const char* line_end = cr ? cr : end;
    const char* nul = static_cast<const char*>(std::memchr(p, '\0', line_end - p));
    lines.emplace_back(p, (nul ? nul : line_end) - p);
    if (!cr) break;
    p = cr + 1;
    if (p < end && *p == '\n') ++p;
  }
  return lines;
}

bool TTblFile::LoadTxt(const std::string& path) {
  TblFailure failure{.path = path};
  std::unique_ptr<InputFile> file = disk_.OpenForRead(path, &failure.sys_error);
  if (!file) Fail(kTblNoFile, TblStep::kLoadTxtOpen, failure);
  const uint64_t size = file->Size();
  failure.file_size = size;
  std::string bytes;
  bytes.resize(size);
  size_t got = file->Read(bytes.data(), bytes.size(), &failure.sys_error);
  KeepStamp(*file);
  file.reset();
  if (got < size) {
    // The file came back shorter than its size: a failed read.
    failure.bytes_read = got;
    Fail(kTblNoFile, TblStep::kLoadTxtRead, failure);
  }

  std::vector<std::string_view> lines = SplitTxtLines(bytes);
  Items.resize(lines.size());
  if (lines.empty()) {
    Fail(kTblEmpty, size == 0 ? TblStep::kLoadTxtEmpty : TblStep::kLoadTxtFirstNul, failure);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    Items[i] = DecodeText(lines[i]);
    Fire(OnLoadTxt, static_cast<uint32_t>(i));
  }
  return true;
}

std::string TTblFile::EncodeTxt() const {
  size_t total = 2 * Items.size();
  for (const std::string& item : Items) total += item.size();
  std::string bytes;
  bytes.reserve(total + total / 8);
  for (size_t i = 0; i < Items.size(); ++i) {
    if (i > 0) bytes += "\r\n";
    EncodeTextTo(Items[i], &bytes);
  }
  return bytes;
}

bool TTblFile::SaveTxt(const std::string& path) {
  if (Items.empty()) return false;
  return SaveTxtBytes(path, EncodeTxt());
}

bool TTblFile::SaveTxtBytes(const std::string& path, std::string_view bytes,
                            TblSaveGuard* guard) {
  if (Items.empty()) return false;
  TblFailure failure{.path = path, .count = Items.size()};
  if (!disk_.ReplaceFile(path, bytes, SaveAccess::Write, &failure.sys_error, guard)) {
    failure.step = TblStep::kSaveTxtWrite;
    if (guard) guard->Refusal(&failure);
    Fail(kTblCannotWriteTxt, failure.step, failure);
  }
  // An entry is written only once the whole file is in place, so the hook
  // follows the save then, and a save that fails reports no entry.
  for (size_t i = 0; i < Items.size(); ++i) Fire(OnSaveTxt, static_cast<uint32_t>(i));
  return true;
}

}  // namespace strforge
