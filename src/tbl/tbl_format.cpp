// The .tbl binary form: a 16-bit count N, N 16-bit offsets, the entry bytes;
// all little-endian.
#include <algorithm>

#include "tbl/codec.h"
#include "tbl/read_to_end.h"
#include "tbl/tbl_file.h"

namespace strforge {
namespace {

uint16_t Get16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

void Put16(std::string* bytes, size_t at, uint64_t value) {
  (*bytes)[at] = static_cast<char>(value & 0xFF);
  (*bytes)[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Most tables fit in the first read; larger ones take one or two more.
constexpr uint64_t kFirstRead = 64 * 1024;

// The most bytes a load uses: the count, 65,535 offsets, and entries that
// reach from the first offset to the last (at most 65,535 bytes) and past
// it by a 16-bit length.
constexpr size_t kMostBytesUsed = 2 + 2 * 65535 + 65535 + 65535;

// The bytes of a table file from position 0, read as they are needed and
// never past the size the file had when it was opened. A read that comes
// back short ends the reading: the file gave fewer bytes than that size
// promised, or could not be read, and what it did not give is never asked
// for again.
class TblBytes {
 public:
  TblBytes(InputFile& file, uint64_t size) : file_(file), size_(size) {}

  // True when the first `end` bytes (`end` at most the size) are in
  // bytes(). The first read takes up to kFirstRead bytes at once. A read
  // that fails leaves its reason in *error.
  bool Reach(uint64_t end, SysError* error) {
    if (end <= bytes_.size()) return true;
    if (stopped_) return false;
    const size_t have = bytes_.size();
    const size_t want = static_cast<size_t>(std::min(size_, std::max(end, kFirstRead)));
    bytes_.resize(want);
    const size_t got = file_.Read(bytes_.data() + have, want - have, error);
    bytes_.resize(have + got);
    stopped_ = bytes_.size() < want;
    return bytes_.size() >= end;
  }

  const std::string& bytes() const { return bytes_; }

 private:
  InputFile& file_;
  const uint64_t size_;
  std::string bytes_;
  bool stopped_ = false;
};

}  // namespace

bool TTblFile::LoadTbl(const std::string& path) {
  if (!disk_.FileExists(path)) Fail(kTblNoFile, TblStep::kLoadTblFind, {.path = path});
  return LoadFoundTbl(path);
}

bool TTblFile::LoadFoundTbl(const std::string& path) {
  TblFailure failure{.path = path};
  std::unique_ptr<InputFile> file = OpenSource(path, &failure.sys_error);
  if (!file) Fail(kTblCannotOpen, TblStep::kLoadTblOpen, failure);
  if (!file->HasSize()) {
    // Its size is what it gives up to its end: the last entry's length
    // depends on it. What the load cannot use is counted, not kept.
    file = ReadToEnd(*file, kMostBytesUsed, [](std::string_view, size_t) { return false; },
                     &failure.sys_error, &failure.bytes_read);
    if (!file) {
      failure.file_size = failure.bytes_read;
      Fail(kTblCannotOpen, TblStep::kLoadTblReadCount, failure);
    }
  }
  const uint64_t size = file->Size();
  failure.file_size = size;
  if (size < 2) Fail(kTblTooShort, TblStep::kLoadTblCountSize, failure);

  // Every byte the table uses must come back, up to the size the file had
  // when it was opened: a read that fails or gives fewer is a file that
  // cannot be read. Only what the format can address is read: the count,
  // the offsets and at most the sum of the entry lengths, never the rest
  // of a large file.
  TblBytes reader(*file, size);
  const std::string& bytes = reader.bytes();
  auto reach = [&](uint64_t end, TblStep step) {
    if (reader.Reach(end, &failure.sys_error)) return;
    failure.bytes_read = bytes.size();
    Fail(kTblCannotOpen, step, failure);
  };
  reach(2, TblStep::kLoadTblReadCount);
  const uint32_t count = Get16(bytes, 0);
  failure.count = count;
  const uint64_t table_end = 2 + 2 * uint64_t{count};
  if (size < table_end) {
    failure.offsets_end = table_end;
    Fail(kTblTooShort, TblStep::kLoadTblOffsetsSize, failure);
  }
  reach(table_end, TblStep::kLoadTblReadOffsets);
  // Up to here a failure leaves the table as it was.
  Items.resize(count);
  // A .tbl holds every entry it counts, each whole.
  Findings.lines_past = 0;
  Findings.overlong.clear();
  Offsets.resize(count);

  for (uint32_t i = 0; i < count; ++i) {
    uint16_t offset = Get16(bytes, 2 + 2 * size_t{i});
    Offsets[i] = offset;
    failure.index = i;
    failure.offset = offset;
    if (i > 0 && offset <= Offsets[i - 1]) {
      failure.previous_offset = Offsets[i - 1];
      Fail(kTblOffsetOrder, TblStep::kLoadTblOffsetOrder, failure);
    }
    if (offset >= size) Fail(kTblOffsetPastEnd, TblStep::kLoadTblOffsetPastEnd, failure);
  }
  if (count == 0) {
    KeepStamp(*file);
    return true;
  }

  // The entries are read back to back from the end of the offset table;
  // the offsets give only their lengths. The last one's length is 16-bit.
  const uint64_t last_length = (size - Offsets[count - 1]) % 65536;
  const uint64_t data_length = Offsets[count - 1] - Offsets[0] + last_length;
  reach(std::min(size, table_end + data_length), TblStep::kLoadTblReadEntries);
  KeepStamp(*file);
  file.reset();

  size_t at = table_end;
  for (uint32_t j = 0; j < count; ++j) {
    const size_t length =
        j + 1 < count ? size_t{Offsets[j + 1]} - Offsets[j] : last_length;
    std::string& entry = Items[j];
    entry.assign(bytes, std::min(at, bytes.size()), length);
    // An entry that runs past the size of the file keeps its length: each
    // missing byte repeats the last byte read for it, or is NUL.
    if (entry.size() < length) {
      char fill = entry.empty() ? '\0' : entry.back();
      entry.resize(length, fill);
    }
    at += length;
    Fire(OnLoadTbl, j);
  }
  return true;
}

std::string TTblFile::EncodeTbl(const std::string& path) {
  const size_t count = Items.size();
  if (Findings.lines_past > 0) {
    // A .txt of more lines than a table takes: the count and offsets of
    // them all end past the byte where entry 0 would have to begin.
    const uint64_t lines = count + Findings.lines_past;
    Fail(kTblBeyondFormat, TblStep::kSaveTblEntryStart,
         {.path = path,
          .count = lines,
          .index = 0,
          .entry_start = 2 + 2 * lines,
          .entry_length = !Findings.overlong.empty() && Findings.overlong[0].line == 0
                              ? Findings.overlong[0].bytes
                              : DecodeText(Items[0]).size()});
  }

  // Each entry is decoded straight behind the ones before it, so the table
  // is held once, not once more as a list of decoded entries. Decoding
  // never lengthens: the items' sizes bound the file, and the format
  // bounds what is worth reserving.
  const uint64_t table_end = 2 + 2 * uint64_t{count};
  uint64_t bound = table_end;
  for (const std::string& item : Items) bound += item.size();
  std::string bytes(table_end, '\0');
  bytes.reserve(std::min<uint64_t>(bound, table_end + 2 * 65536));
  Put16(&bytes, 0, count);
  // An entry that no table holds was only counted by the load; the save
  // fails at it or at the next one.
  const std::vector<TxtSighting>& overlong = Findings.overlong;
  size_t next_overlong = 0;
  uint64_t counted = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t position = bytes.size() + counted;
    uint64_t length = 0;
    if (next_overlong < overlong.size() && overlong[next_overlong].line == i) {
      length = overlong[next_overlong++].bytes;
      counted += length;
    } else {
      const size_t at = bytes.size();
      const std::string& item = Items[i];
      // An entry read from a .txt has been decoded once already: mostly
      // there is nothing left to decode, and it is taken as it stands.
      if (MayHoldEscape(item)) {
        bytes.resize(at + item.size());
        bytes.resize(DecodeTextAt(item, bytes.data() + at) - bytes.data());
      } else {
        bytes += item;
      }
      length = bytes.size() - at;
    }
    // Offsets are 16-bit: every entry must begin by byte 65535, and the
    // reader takes the last one's length modulo 65536.
    const bool last = i + 1 == count;
    if (position > 65535 || (last && length >= 65536)) {
      Fail(kTblBeyondFormat,
           position > 65535 ? TblStep::kSaveTblEntryStart : TblStep::kSaveTblLastLength,
           {.path = path,
            .count = count,
            .index = i,
            .entry_start = position,
            .entry_length = length});
    }
    Put16(&bytes, 2 + 2 * i, position);
  }
  return bytes;
}

bool TTblFile::SaveTbl(const std::string& path) { return SaveTblBytes(path, EncodeTbl(path)); }

bool TTblFile::SaveTblBytes(const std::string& path, std::string_view bytes,
                            const DirectoryFailure* missing_directory) {
  std::unique_ptr<SaveHandle> handle = ExamineSave(TblForm::kTbl, path, missing_directory);
  return SaveThrough(TblForm::kTbl, *handle, bytes);
}

}  // namespace strforge
