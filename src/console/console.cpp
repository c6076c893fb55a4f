/*
 * Prints text and draws the framed screens by asking the device for its width and cursor, working
 * out cells from the answer, and sending moves and bytes back. Console keeps no cursor model of
 * its own, only the last successful answer for when a query fails. The free functions at the end
 * forward to one console for the whole process, so all callers share its state. Output may wait in
 * the device until a flush, so a run ends with Finish.
 */
#include "console/console.h"

#include <string>

#include "console/version.h"

namespace strforge {
namespace {

constexpr std::string_view kTitle = "STRFORGE v" STRFORGE_VERSION;
constexpr std::string_view kAuthorLine = "Converts string tables .tbl <-> .txt";
// Columns count from 0. The title and the author line share a row, so the title has to fit in the
// 35 cells from column 1 to 35, or the author line is written over its end.
constexpr int kTitleColumn = 1;
constexpr int kAuthorColumn = 36;
constexpr int kHelpTitleColumn = 5;

constexpr std::string_view kHelpLines[] = {
    "using : strforge.exe [keys] [source] [destination]",
    "keys  : \"/e\"  : load source *.tbl file and _e_xport to destination *.txt file",
    "        \"/i\"  : _i_mport source *.txt file and save to destination *.tbl file",
    "        \"/?\"  : view this help screen",
    "note  : a) source filename support wildcards [\"?\",\"*\"] {only in last filename},",
    "           in that case destination filename construed as destination directory",
    "           name; all destination filenames were been generated automatically",
    "           from source filenames",
    "           ! THIS FORM IS NOT SUPPORTED: \"c:\\vm\\language*\\*.tbl\"",
    "           ! INSTEAD USE THIS ONE: \"c:\\vm\\*.tbl\"",
    "        b) if full path had not been recognised in source/destination fields",
    "           then work directory were been used",
    "        c) with export all not printable chars converted to \"<char idx>\" form;",
    "           inverse operation available for all chars",
    "        c) \"<0>\" char interpretated as \"Substring End\"",
};

constexpr std::string_view kExampleLines[] = {
    "strforge.exe /e \"c:\\vm\\rez\\uitext.tbl\" \"uitext.txt\"",
    "# export \"c:\\vm\\rez\\uitext.tbl\" to work dir with name \"uitext.txt\"",
    "strforge.exe /i \"uitext.txt\" \"c:\\uitextUUUU.tbl\"",
    "# import \"uitext.txt\" from work dir and save it with name \"c:\\uitextUUUU.tbl\"",
    "strforge.exe /i \"tbl\\*.tbl.txt\" \"rez-test\"",
    "# import all \"tbl\\*.tbl.txt\" from work dir and save it with dir name \"rez-test\"",
    "# to work dir",
};

// Cursor targets are 16-bit like the console's own coordinates; a value
// out of range wraps, and the console refuses where it lands.
int16_t Coordinate(int value) { return static_cast<int16_t>(value); }

}  // namespace

const ScreenInfo& Console::Query() {
  // The device fills a separate answer, which replaces the kept one only on success.
  ScreenInfo fresh;
  if (device_.GetInfo(&fresh)) info_ = fresh;
  return info_;
}

int Console::ConsoleWidth() { return Query().width; }
int Console::CursorColumn() { return Query().column; }
int Console::CursorRow() { return Query().row; }

void Console::MoveCursor(int16_t column, int16_t row) { device_.SetCursor(column, row); }

// From the last row the target is one below the screen. On a POSIX terminal of 24 rows, row 23
// asks for row 24, and the device scrolls by one instead of refusing.
void Console::NextRow() { MoveCursor(0, Coordinate(CursorRow() + 1)); }

void Console::WriteText(std::string_view text) {
  if (!text.empty()) device_.Write(text);
}

void Console::WriteLine(std::string_view text) {
  // Text and line break go out in one write; assign reuses the room of earlier lines.
  line_.assign(text);
  line_ += "\r\n";
  device_.Write(line_);
}

void Console::WriteAtColumn(int column, std::string_view text) {
  // The row is asked for just before the move, so only the column changes. If the move is refused,
  // the text still goes out where the cursor stands.
  MoveCursor(Coordinate(column), Coordinate(CursorRow()));
  WriteText(text);
}

void Console::WriteAt(int column, int row, std::string_view text) {
  MoveCursor(Coordinate(column), Coordinate(row));
  WriteText(text);
}

void Console::DrawRule(char ch) {
  // A cursor already at column 0 stays, so a rule after a finished line leaves no empty row
  // between them.
  if (CursorColumn() != 0) NextRow();
  int width = ConsoleWidth();
  // A width of 0 draws nothing, and the test also keeps a negative width from turning into a huge
  // size_t.
  if (width > 0) WriteText(std::string(static_cast<size_t>(width), ch));
}

void Console::DrawTitleRule(char ch, int column, std::string_view title) {
  // The rule comes first and its row is worked out afterwards, because drawing on the last row can
  // scroll the screen. At column 5, "H E L P" with its two blanks covers cells 5 to 13 of the
  // rule.
  DrawRule(ch);
  std::string text = " ";
  text += title;
  text += ' ';
  // The rule just drawn left the cursor on the row below it.
  WriteAt(column, CursorRow() - 1, text);
  // The title left the cursor inside the rule's row; without this move the next text would
  // overwrite the rest of the rule.
  NextRow();
}

void Console::ShowBanner() {
  DrawRule('-');
  WriteAtColumn(kTitleColumn, kTitle);
  WriteAtColumn(kAuthorColumn, kAuthorLine);
  // The author line ends inside its row, so this rule first moves to the row below.
  DrawRule('-');
}

void Console::ShowHelp() {
  DrawTitleRule('-', kHelpTitleColumn, "H E L P");
  for (std::string_view line : kHelpLines) WriteLine(line);
  DrawTitleRule('-', kHelpTitleColumn, "E X A M P L E S");
  for (std::string_view line : kExampleLines) WriteLine(line);
}

void Console::Flush() { device_.Flush(); }

void Console::Finish() {
  // A fresh answer only: the last one may be from before the last text.
  ScreenInfo now;
  if (device_.GetInfo(&now) && now.column != 0) WriteLine("");
  // Comes last so that the line break just added goes out too.
  Flush();
}

Console& StdConsole() {
  // The device is set up before the console is complete, so at exit the console is destroyed first
  // and its reference stays valid.
  static Console console(StandardOutput());
  return console;
}

int ConsoleWidth() { return StdConsole().ConsoleWidth(); }
int CursorColumn() { return StdConsole().CursorColumn(); }
int CursorRow() { return StdConsole().CursorRow(); }
void MoveCursor(int16_t column, int16_t row) { StdConsole().MoveCursor(column, row); }
void NextRow() { StdConsole().NextRow(); }
void WriteText(std::string_view text) { StdConsole().WriteText(text); }
void WriteLine(std::string_view text) { StdConsole().WriteLine(text); }
void WriteAtColumn(int column, std::string_view text) {
  StdConsole().WriteAtColumn(column, text);
}
void WriteAt(int column, int row, std::string_view text) {
  StdConsole().WriteAt(column, row, text);
}
void DrawRule(char ch) { StdConsole().DrawRule(ch); }
void DrawTitleRule(char ch, int column, std::string_view title) {
  StdConsole().DrawTitleRule(ch, column, title);
}
void ShowBanner() { StdConsole().ShowBanner(); }
void ShowHelp() { StdConsole().ShowHelp(); }
void FlushOutput() { StdConsole().Flush(); }
void FollowOutput(int descriptor, std::string_view bytes) {
  // Goes straight to the device, which holds the cursor model; the console sees the new position
  // at its next query.
  StandardOutput().Follow(descriptor, bytes);
}
void FinishOutput() { StdConsole().Finish(); }

}  // namespace strforge
