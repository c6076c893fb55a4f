// How far a .txt file is read, and what a failed read reports, when the
// lines past what a table takes are cut as the file comes: the same as
// when it was read whole.
#include <gtest/gtest.h>

#include <string>

#include "fsutil/path_style.h"
#include "tbl/tbl_file.h"
#include "tbl/txt_format.h"
#include "test_files.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

std::string Rows(const std::string& line, size_t count, const std::string& end = "\r\n") {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += line + end;
  return text;
}

constexpr uint64_t kMiB = 1 << 20;
constexpr size_t kLines = 400000;  // of "ab" CR LF: 1.6 MB, past the first piece
constexpr uint64_t kTextEnd = 4 * kLines;

TEST(TxtReadInPiecesTest, AReadFailsWhereTheWholeReadWouldHaveFailed) {
  // The text ends at byte 1,600,000 with a NUL, 2 MiB of junk after it: a
  // file is read to 2 MiB, the end of its piece that holds the NUL; a
  // stream to 1,984 KiB, the end of its own piece (64 KiB doubling).
  const std::string text = Rows("ab", kLines) + '\0' + std::string(2 * kMiB, 'j');
  const uint64_t stream_end = 1984 << 10;
  struct Case {
    const char* name;
    bool stream;
    uint64_t limit;  // bytes before the read fails; 0: none
    uint64_t read;   // what the failure says came; 0: the load goes through
    uint64_t size;
  } cases[] = {
      {"a file, among the kept lines", false, 100000, 100000, text.size()},
      {"a file, past them", false, 1500000, 1500000, text.size()},
      {"a file, after the NUL, in its piece", false, 2 * kMiB - 1, 2 * kMiB - 1, text.size()},
      {"a file, past the piece of the NUL", false, 2 * kMiB, 0, text.size()},
      {"a stream, past the kept lines", true, 1500000, 1500000, 1500000},
      {"a stream, after the NUL, in its piece", true, stream_end - 1, stream_end - 1,
       stream_end - 1},
      {"a stream, past the piece of the NUL", true, stream_end, 0, stream_end},
      {"a stream, no failure", true, 0, 0, stream_end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk(PosixPaths());
    disk.AddFile("/t.txt", text);
    MemoryDisk::Faults& faults = disk.FaultsAt("/t.txt");
    faults.stream = c.stream;
    if (c.limit) {
      faults.read_limit = c.limit;
      faults.read_error = 5;
    }
    TTblFile table(disk);
    const uint32_t code = CodeOf([&] { table.LoadTxt("/t.txt"); });
    if (c.read == 0) {
      ASSERT_EQ(code, 0u);
      EXPECT_EQ(table.Items.size() + table.Findings.lines_past, kLines);
      EXPECT_EQ(table.Findings.nul_end_line, kLines);
      EXPECT_EQ(table.Findings.unread, c.size - kTextEnd - 1);
      continue;
    }
    ASSERT_EQ(code, uint32_t{kTblNoFile});
    const TblFailure& failure = table.LastFailure();
    EXPECT_EQ(failure.step, TblStep::kLoadTxtRead);
    EXPECT_EQ(failure.bytes_read, c.read);
    EXPECT_EQ(failure.file_size, c.size);
    EXPECT_EQ(failure.sys_error, 5);
  }
}

TEST(TxtReadInPiecesTest, ACrAfterTheKeptLinesMakesEveryLineEndAtCr) {
  // LF line ends, until a CR past every line a table takes: then the first
  // line runs up to that CR, whether the file can be read again or is a
  // stream held whole.
  const std::string lf_lines = Rows("ab", kLines, "\n");
  const std::string text = lf_lines + "\rcd\r\nef";
  for (bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "a stream" : "a file");
    MemoryDisk disk(PosixPaths());
    disk.AddFile("/t.txt", text);
    disk.FaultsAt("/t.txt").stream = stream;
    TTblFile table(disk);
    ASSERT_EQ(CodeOf([&] { table.LoadTxt("/t.txt"); }), 0u);
    ASSERT_EQ(table.Items.size(), 3u);
    // Too long for any table: only its length is kept, and so of the
    // entries after it, which begin past what an offset can name.
    const std::vector<TxtSighting> counted = {{0, lf_lines.size()}, {1, 2}, {2, 2}};
    ASSERT_EQ(table.Findings.overlong.size(), counted.size());
    for (size_t i = 0; i < counted.size(); ++i) {
      EXPECT_EQ(table.Findings.overlong[i].line, counted[i].line);
      EXPECT_EQ(table.Findings.overlong[i].bytes, counted[i].bytes);
    }
    EXPECT_EQ(table.Findings.lf_only_lines, 0u);
    EXPECT_EQ(table.Findings.lone_lf.count, 1u);
  }
  // Without that CR, the lines end at LF.
  MemoryDisk disk(PosixPaths());
  disk.AddFile("/t.txt", lf_lines);
  TTblFile table(disk);
  ASSERT_EQ(CodeOf([&] { table.LoadTxt("/t.txt"); }), 0u);
  EXPECT_EQ(table.Items.size(), kTblMostEntries);
  EXPECT_EQ(table.Findings.lines_past, kLines - kTblMostEntries);
  EXPECT_EQ(table.Findings.lf_only_lines, kLines);
}

}  // namespace
}  // namespace strforge
