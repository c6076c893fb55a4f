// LoadTxt on any file bytes cuts the lines by the rules of the .txt form
// and decodes each as the literal sweep does; SaveTxt of what was loaded
// writes each entry encoded, CR LF between them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decode_sweep.h"
#include "fuzz_check.h"
#include "tbl/codec.h"
#include "tbl/tbl_file.h"
#include "test_memory_disk.h"

namespace {

using strforge::TTblFile;

// The line rules, one byte at a time: at the start of a line a NUL or the
// end of the file ends the text; a line runs to the next CR, which ends it
// together with one LF right after it; a NUL inside a line drops the rest
// of that line up to its CR.
std::vector<std::string> LinesReference(const std::string& file) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < file.size() && file[i] != '\0') {
    std::string line;
    bool cut = false;
    while (i < file.size() && file[i] != '\r') {
      if (file[i] == '\0') cut = true;
      if (!cut) line += file[i];
      ++i;
    }
    lines.push_back(line);
    if (i == file.size()) break;
    ++i;  // the CR
    if (i < file.size() && file[i] == '\n') ++i;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  strforge::MemoryDisk disk(strforge::PosixPaths());
  disk.AddFile("/in.txt", file);
  TTblFile table(disk);
  table.Items = {"earlier"};

  const std::vector<std::string> lines = LinesReference(file);
  const uint32_t code = CodeOf(table, &TTblFile::LoadTxt, "/in.txt");
  if (lines.empty()) {
    FUZZ_CHECK(code == strforge::kTblEmpty);
    FUZZ_CHECK(table.Items.empty());
    return 0;
  }
  FUZZ_CHECK(code == 0);
  FUZZ_CHECK(table.Items.size() == lines.size());
  std::string want;
  for (size_t i = 0; i < lines.size(); ++i) {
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
