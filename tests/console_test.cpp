#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strforge {
namespace {

constexpr char kUnwritten = '~';
// Cell 0 and cells 15 to 35 of the banner's title row are not written.
const std::string kTitleRow =
    "~STRFORGE v1.00~~~~~~~~~~~~~~~~~~~~~Converts string tables .tbl <-> .txt";

// A console screen buffer: writes advance the cursor and wrap from the last
// column to column 0 of the next row, the buffer scrolls when the last row
// wraps, and moves outside the buffer are refused.
class FakeScreen : public ConsoleDevice {
 public:
  FakeScreen(int width, int rows)
      : width_(width), cells_(static_cast<size_t>(rows), std::string(width, kUnwritten)) {}

  bool GetInfo(ScreenInfo* info) override {
    if (!answers) return false;
    info->width = static_cast<int16_t>(width_);
    info->column = static_cast<int16_t>(column_);
    info->row = static_cast<int16_t>(row_);
    return true;
  }

  bool SetCursor(int16_t column, int16_t row) override {
    if (column < 0 || column >= width_ || row < 0 || row >= Rows()) return false;
    column_ = column;
    row_ = row;
    return true;
  }

  void Write(std::string_view bytes) override {
    for (char c : bytes) {
      if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        // The console's processed output returns to column 0 on LF too.
        NewRow();
      } else {
        cells_[row_][column_] = c;
        if (++column_ == width_) NewRow();
      }
    }
  }

  void Flush() override {}

  // The row as written, without the unwritten cells at its end.
  std::string Row(int row) const {
    const std::string& cells = cells_[row];
    return cells.substr(0, cells.find_last_not_of(kUnwritten) + 1);
  }
  int Rows() const { return static_cast<int>(cells_.size()); }
  int column() const { return column_; }
  int row() const { return row_; }

  bool answers = true;

 private:
  void NewRow() {
    column_ = 0;
    if (++row_ < Rows()) return;
    cells_.erase(cells_.begin());
    cells_.emplace_back(width_, kUnwritten);
    row_ = Rows() - 1;
  }

  int width_;
  std::vector<std::string> cells_;
  int column_ = 0;
  int row_ = 0;
};

// Standard output redirected to a file: every query and move fails.
class FileOutput : public ConsoleDevice {
 public:
  bool GetInfo(ScreenInfo*) override { return false; }
  bool SetCursor(int16_t, int16_t) override { return false; }
  void Write(std::string_view bytes) override { bytes_ += bytes; }
  void Flush() override {}
  std::string bytes_;
};

std::string Rule(int width) { return std::string(width, '-'); }

std::string TitleRule(int width, const std::string& title, char ch = '-') {
  std::string row = std::string(5, ch) + " " + title + " ";
  return row + std::string(width - row.size(), ch);
}

TEST(ConsoleBannerTest, ThreeRowsAtColumnsOneAndThirtySix) {
  for (int width : {80, 120}) {
    FakeScreen screen(width, 10);
    Console(screen).ShowBanner();
    EXPECT_EQ(screen.Row(0), Rule(width));
    EXPECT_EQ(screen.Row(1), kTitleRow);
    EXPECT_EQ(screen.Row(2), Rule(width));
    EXPECT_EQ(screen.Row(3), "");
    EXPECT_EQ(screen.column(), 0);
    EXPECT_EQ(screen.row(), 3);
  }
}

TEST(ConsoleBannerTest, NarrowConsoleRefusesColumnThirtySix) {
  // The author line follows the title and wraps with the console.
  FakeScreen screen(36, 10);
  Console(screen).ShowBanner();
  EXPECT_EQ(screen.Row(0), Rule(36));
  EXPECT_EQ(screen.Row(1), "~STRFORGE v1.00Converts string table");
  EXPECT_EQ(screen.Row(2), "s .tbl <-> .txt");
  EXPECT_EQ(screen.Row(3), Rule(36));
  EXPECT_EQ(screen.column(), 0);
  EXPECT_EQ(screen.row(), 4);
}

TEST(ConsoleBannerTest, StartsOnAFreshRowWhenTheCursorStandsMidRow) {
  FakeScreen screen(80, 10);
  screen.Write("abc");
  Console(screen).ShowBanner();
  EXPECT_EQ(screen.Row(0), "abc");
  EXPECT_EQ(screen.Row(1), Rule(80));
  EXPECT_EQ(screen.Row(2), kTitleRow);
  EXPECT_EQ(screen.Row(3), Rule(80));
  EXPECT_EQ(screen.row(), 4);
}

TEST(ConsoleBannerTest, NextRowOnTheLastRowIsRefused) {
  // The second rule cannot start on a fresh row; it runs on from the author
  // line and wraps, scrolling the buffer.
  FakeScreen screen(80, 2);
  Console(screen).ShowBanner();
  EXPECT_EQ(screen.Row(0), kTitleRow + std::string(8, '-'));
  EXPECT_EQ(screen.Row(1), Rule(72));
  EXPECT_EQ(screen.column(), 72);
  EXPECT_EQ(screen.row(), 1);
}

const size_t kHelpLengths[] = {50, 77, 77, 37, 79, 79, 76, 32, 64, 48, 76,
                               45, 78, 52, 54, 51, 66, 48, 77, 42, 79, 13};

TEST(ConsoleHelpTest, FollowsTheBannerWithTitlesAtColumnFive) {
  for (int width : {80, 120}) {
    FakeScreen screen(width, 40);
    Console console(screen);
    console.ShowBanner();
    console.ShowHelp();
    EXPECT_EQ(screen.Row(3), TitleRule(width, "H E L P"));
    EXPECT_EQ(screen.Row(4), "using : strforge.exe [keys] [source] [destination]");
    EXPECT_EQ(screen.Row(19), TitleRule(width, "E X A M P L E S"));
    EXPECT_EQ(screen.Row(20), "strforge.exe /e \"c:\\vm\\rez\\uitext.tbl\" \"uitext.txt\"");
    EXPECT_EQ(screen.Row(26), "# to work dir");
    EXPECT_EQ(screen.column(), 0);
    EXPECT_EQ(screen.row(), 27);
    // One row per line, none wraps: every row holds a line of its length.
    for (int line = 0; line < 22; ++line) {
      int row = 4 + line + (line >= 15 ? 1 : 0);
      EXPECT_EQ(screen.Row(row).size(), kHelpLengths[line]) << "help line " << line + 1;
    }
  }
}

TEST(ConsoleHelpTest, HelpLinesWrapOnANarrowConsole) {
  // Line 1 (50 bytes) takes two rows at width 36, and the title rules
  // still start each on a row of their own.
  FakeScreen screen(36, 60);
  Console(screen).ShowHelp();
  EXPECT_EQ(screen.Row(0), TitleRule(36, "H E L P"));
  EXPECT_EQ(screen.Row(1), "using : strforge.exe [keys] [source]");
  EXPECT_EQ(screen.Row(2), " [destination]");
}

TEST(ConsoleDrawTitleRuleTest, NeverSharesTheRowOfTextBeforeIt) {
  FakeScreen screen(40, 10);
  Console console(screen);
  console.WriteText("xyz");
  console.DrawTitleRule('=', 5, "T I T L E");
  console.WriteText("next");
  EXPECT_EQ(screen.Row(0), "xyz");
  EXPECT_EQ(screen.Row(1), TitleRule(40, "T I T L E", '='));
  EXPECT_EQ(screen.Row(2), "next");
}

TEST(ConsoleWriteTest, OnlyWriteLineBreaksTheLine) {
  FileOutput out;
  Console console(out);
  console.WriteText("");
  console.WriteLine("");
  console.WriteText("a");
  console.WriteLine("b");
  console.WriteAtColumn(7, "c");
  console.WriteAt(3, 4, "d");
  console.NextRow();
  console.MoveCursor(1, 1);
  EXPECT_EQ(out.bytes_, "\r\nab\r\ncd");
}

TEST(ConsoleQueryTest, AFailedQueryKeepsTheLastAnswer) {
  FakeScreen screen(80, 10);
  Console console(screen);
  EXPECT_EQ(console.CursorColumn(), 0);
  screen.Write("abcd");
  EXPECT_EQ(console.CursorColumn(), 4);
  screen.answers = false;
  screen.Write("ef");
  EXPECT_EQ(console.ConsoleWidth(), 80);
  EXPECT_EQ(console.CursorColumn(), 4);
  EXPECT_EQ(console.CursorRow(), 0);
}

TEST(ConsoleFinishTest, EndsARowLeftOpenAndNothingElse) {
  // The shell's prompt must not be glued to the invalid-parameters line.
  const std::string invalid =
      "Invalid console parameters. Type \"strforge.exe /?\" for help screen.";
  const struct {
    int width;
    std::string before;  // what the run wrote last
    int prompt_row;      // where what follows begins, at column 0
  } cases[] = {
      {80, invalid, 1},
      {36, invalid, 2},
      {67, invalid, 1},  // filled its row exactly: the wrap ended it
      {80, "abc\r\n", 1},
      {80, "", 0},
  };
  for (const auto& c : cases) {
    FakeScreen screen(c.width, 10);
    Console console(screen);
    console.WriteText(c.before);
    console.Finish();
    console.WriteText("$");
    EXPECT_EQ(screen.column(), 1) << c.width << " " << c.before;
    EXPECT_EQ(screen.row(), c.prompt_row) << c.width << " " << c.before;
  }
  // Only a fresh answer counts: a console that stops answering gets nothing.
  FakeScreen screen(80, 10);
  Console console(screen);
  console.WriteText("abc");
  EXPECT_EQ(console.CursorColumn(), 3);
  screen.answers = false;
  console.Finish();
  EXPECT_EQ(screen.row(), 0);
  // Output that is no console stays byte for byte.
  FileOutput out;
  Console redirected(out);
  redirected.WriteText(invalid);
  redirected.Finish();
  EXPECT_EQ(out.bytes_, invalid);
}

TEST(ConsoleRedirectedTest, BannerAndHelpCollapseToTheirTexts) {
  FileOutput out;
  Console console(out);
  console.ShowBanner();
  console.ShowHelp();
  EXPECT_EQ(out.bytes_,
            "STRFORGE v1.00Converts string tables .tbl <-> .txt H E L P "
            "using : strforge.exe [keys] [source] [destination]\r\n"
            "keys  : \"/e\"  : load source *.tbl file and _e_xport to destination *.txt file\r\n"
            "        \"/i\"  : _i_mport source *.txt file and save to destination *.tbl file\r\n"
            "        \"/?\"  : view this help screen\r\n"
            "note  : a) source filename support wildcards [\"?\",\"*\"] "
            "{only in last filename},\r\n"
            "           in that case destination filename construed as destination directory\r\n"
            "           name; all destination filenames were been generated automatically\r\n"
            "           from source filenames\r\n"
            "           ! THIS FORM IS NOT SUPPORTED: \"c:\\vm\\language*\\*.tbl\"\r\n"
            "           ! INSTEAD USE THIS ONE: \"c:\\vm\\*.tbl\"\r\n"
            "        b) if full path had not been recognised in source/destination fields\r\n"
            "           then work directory were been used\r\n"
            "        c) with export all not printable chars converted to \"<char idx>\" form;\r\n"
            "           inverse operation available for all chars\r\n"
            "        c) \"<0>\" char interpretated as \"Substring End\"\r\n"
            " E X A M P L E S "
            "strforge.exe /e \"c:\\vm\\rez\\uitext.tbl\" \"uitext.txt\"\r\n"
            "# export \"c:\\vm\\rez\\uitext.tbl\" to work dir with name \"uitext.txt\"\r\n"
            "strforge.exe /i \"uitext.txt\" \"c:\\uitextUUUU.tbl\"\r\n"
            "# import \"uitext.txt\" from work dir and save it with name \"c:\\uitextUUUU.tbl\"\r\n"
            "strforge.exe /i \"tbl\\*.tbl.txt\" \"rez-test\"\r\n"
            "# import all \"tbl\\*.tbl.txt\" from work dir and save it with dir name "
            "\"rez-test\"\r\n"
            "# to work dir\r\n");
}

}  // namespace
}  // namespace strforge
