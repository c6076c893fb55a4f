// A source without a size (a pipe, a FIFO, a device) loads as the same
// bytes in a regular file do: it is read to its end, not by its size.
#include "tbl/read_to_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fsutil/path_style.h"
#include "tbl/tbl_file.h"
#include "test_files.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using namespace std::string_literals;

// The .tbl bytes of these entries.
std::string Tbl(const std::vector<std::string>& entries) {
  std::string head, body;
  auto word = [&](size_t v) {
    head += static_cast<char>(v & 0xFF);
    head += static_cast<char>((v >> 8) & 0xFF);
  };
  word(entries.size());
  size_t at = 2 + 2 * entries.size();
  for (const std::string& e : entries) {
    word(at);
    body += e;
    at += e.size();
  }
  return head + body;
}

// The table the load of `bytes` gives, from a regular file or a stream;
// the failure's step, or kRaised when it loaded.
struct Loaded {
  std::vector<std::string> items;
  TblStep step = TblStep::kRaised;
  uint64_t bytes_read = 0;
};

Loaded Load(const std::string& bytes, bool tbl, bool stream,
            uint64_t read_limit = UINT64_MAX) {
  MemoryDisk disk(PosixPaths());
  disk.AddFile("/a", bytes);
  disk.FaultsAt("/a").stream = stream;
  disk.FaultsAt("/a").read_limit = read_limit;
  disk.FaultsAt("/a").read_error = 5;
  TTblFile table(disk);
  Loaded loaded;
  try {
    tbl ? table.LoadTbl("/a") : table.LoadTxt("/a");
  } catch (const TblException& e) {
    loaded.step = e.Failure.step;
    loaded.bytes_read = e.Failure.bytes_read;
  }
  loaded.items = table.Items;
  return loaded;
}

TEST(ReadToEndTest, AStreamLoadsAsTheSameBytesInAFileDo) {
  // The last entry's length comes from the size: a stream past what the
  // load keeps still gives it.
  const std::string long_last = Tbl({"a", std::string(70000, 'b')});
  struct Case {
    const char* name;
    std::string bytes;
    bool tbl;
  };
  const Case cases[] = {
      {"text", "New Game\r\nQuit", false},
      {"text with LF line ends", "a\nb\n", false},
      {"text that ends at a NUL", "a\r\n\0"s + std::string(300000, 'x'), false},
      {"text over many pieces", std::string(3 << 20, 'x') + "\r\ny", false},
      {"an empty text", "", false},
      {"a table", Tbl({"New Game", "Quit"}), true},
      {"a table with bytes past its last entry", Tbl({"a", "b"}) + "cd", true},
      {"a table whose last entry runs past what is kept", long_last, true},
      {"a table of 1 byte", "\x05", true},
      {"an empty table file", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded file = Load(c.bytes, c.tbl, false);
    const Loaded stream = Load(c.bytes, c.tbl, true);
    EXPECT_EQ(stream.step, file.step);
    EXPECT_EQ(stream.items, file.items);
  }
  EXPECT_EQ(Load("New Game\r\nQuit", false, true).items,
            (std::vector<std::string>{"New Game", "Quit"}));
  EXPECT_EQ(Load(long_last, true, true).items.back().size(), 70000u % 65536);
}

TEST(ReadToEndTest, AStreamOfTextIsReadOnlyToTheEndOfItsText) {
  // A read past 100,000 bytes would fail: /dev/zero as a .txt, whose text
  // ends at its first NUL, is read no further.
  const std::string text = "a\r\n\0"s + std::string(300000, 'x');
  EXPECT_EQ(Load(text, false, true, 100000).items, std::vector<std::string>{"a"});
  EXPECT_EQ(Load(std::string(300000, '\0'), false, true, 100000).step,
            TblStep::kLoadTxtFirstNul);
}

TEST(ReadToEndTest, AStreamThatFailsIsAFailedRead) {
  const Loaded text = Load(std::string(200000, 'x'), false, true, 100000);
  EXPECT_EQ(text.step, TblStep::kLoadTxtRead);
  EXPECT_EQ(text.bytes_read, 100000u);
  const Loaded table = Load(Tbl({"a"}) + std::string(100, 'x'), true, true, 3);
  EXPECT_EQ(table.step, TblStep::kLoadTblReadCount);
  EXPECT_EQ(table.bytes_read, 3u);
}

}  // namespace
}  // namespace strforge
