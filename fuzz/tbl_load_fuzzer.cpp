// LoadTbl on any file bytes: it returns or raises exactly what a plain
// reading of the format gives, and never touches memory it should not.
// A table that loads is saved again, and the bytes written are checked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "tbl/codec.h"
#include "tbl/tbl_file.h"
#include "test_memory_disk.h"

namespace {

using strforge::TTblFile;

struct Loaded {
  uint32_t code = 0;  // 0: loaded
  uint32_t count = 0;
  std::vector<std::string> items;
  std::vector<uint16_t> offsets;
};

// The reader, step by step: the count, the size check, each offset with its
// two checks, then the entries back to back from the end of the offsets,
// one byte at a time. A byte past the end of the file repeats the last one
// read for that entry, or is NUL when none was.
Loaded LoadReference(const std::string& file) {
  Loaded out;
  const uint64_t size = file.size();
  auto byte = [&](uint64_t at) { return static_cast<unsigned char>(file[at]); };
  const uint32_t count = size >= 2 ? byte(0) | byte(1) << 8 : 0;
  out.count = count;
  if (size < 2 * uint64_t{count} + 2) {
    out.code = strforge::kTblTooShort;
    return out;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t offset = static_cast<uint16_t>(byte(2 + 2 * i) | byte(3 + 2 * i) << 8);
    out.offsets.push_back(offset);
    if (i > 0 && offset <= out.offsets[i - 1]) {
      out.code = strforge::kTblOffsetOrder;
      return out;
    }
    if (offset > size - 1) {
      out.code = strforge::kTblOffsetPastEnd;
      return out;
    }
  }
  uint64_t at = 2 + 2 * uint64_t{count};
  for (uint32_t j = 0; j < count; ++j) {
    const uint64_t length = j + 1 < count
                                ? uint64_t{out.offsets[j + 1]} - out.offsets[j]
                                : (size - out.offsets[j]) % 65536;
    std::string entry;
    char last = '\0';
    for (uint64_t k = 0; k < length; ++k, ++at) {
      if (at < size) last = file[at];
      entry += last;
    }
    out.items.push_back(entry);
  }
  return out;
}

// The bytes SaveTbl must write for these entries, or the code it must raise
// without writing anything (0 when it writes and returns).
uint32_t SaveReference(const std::vector<std::string>& items, std::string* bytes) {
  const size_t count = items.size();
  std::string head, body;
  head += static_cast<char>(count & 0xFF);
  head += static_cast<char>(count >> 8 & 0xFF);
  uint64_t position = 2 + 2 * uint64_t{count};
  for (size_t i = 0; i < count; ++i) {
    const std::string entry = strforge::DecodeText(items[i]);
    const bool last = i + 1 == count;
    if (position > 65535 || (last && entry.size() > 65535)) return strforge::kTblBeyondFormat;
    head += static_cast<char>(position & 0xFF);
    head += static_cast<char>(position >> 8 & 0xFF);
    body += entry;
    position += entry.size();
  }
  *bytes = head + body;
  return count == 0 ? strforge::kTblEmpty : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  strforge::MemoryDisk disk(strforge::PosixPaths());
  disk.AddFile("/in.tbl", file);
  TTblFile table(disk);
  const std::vector<std::string> before = {"earlier", "entries"};
  table.Items = before;

  const Loaded expected = LoadReference(file);
  const uint32_t code = CodeOf(table, &TTblFile::LoadTbl, "/in.tbl");
  FUZZ_CHECK(code == expected.code);
  if (code == strforge::kTblTooShort) {
    FUZZ_CHECK(table.Items == before);
    return 0;
  }
  if (code != 0) {
    // Resized to the count, the contents not to be relied on.
    FUZZ_CHECK(table.Items.size() == expected.count);
    FUZZ_CHECK(table.Offsets.size() == expected.count);
    return 0;
  }
  FUZZ_CHECK(table.Offsets == expected.offsets);
  FUZZ_CHECK(table.Items.size() == expected.items.size());
  for (size_t i = 0; i < expected.items.size(); ++i)
    FUZZ_CHECK_BYTES(table.Items[i], expected.items[i]);

  std::string want;
  const uint32_t save_expected = SaveReference(table.Items, &want);
  const uint32_t save_code = CodeOf(table, &TTblFile::SaveTbl, "/out.tbl");
  FUZZ_CHECK(save_code == save_expected);
  std::string written;
  const bool exists = disk.Contents("/out.tbl", &written);
  if (save_code == strforge::kTblBeyondFormat) {
    FUZZ_CHECK(!exists);
  } else {
    FUZZ_CHECK(exists);
    FUZZ_CHECK_BYTES(written, want);
  }
  return 0;
}
