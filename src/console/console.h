// Everything the program prints: plain lines and texts, and the two framed
// screens (the banner and the help screen), drawn with the console's width
// and absolute cursor moves. Where standard output is no console, queries
// read 0 and moves are refused, so the frames collapse and only the texts
// remain.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace strforge {

class Console {
 public:
  explicit Console(ConsoleDevice& device) : device_(device) {}

  // Queries, made afresh each time; a failed one returns the value of the
  // last successful query, 0 when none has succeeded.
  int ConsoleWidth();
  int CursorColumn();
  int CursorRow();

  // A refused move leaves the cursor where it is.
  void MoveCursor(int16_t column, int16_t row);
  // To column 0 of the row below; writes no bytes.
  void NextRow();

  // Only WriteLine adds a line break (CR LF).
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text);
  void WriteAtColumn(int column, std::string_view text);
  void WriteAt(int column, int row, std::string_view text);

  // A row of `ch` across the width, begun on a fresh row; on a console it
  // leaves the cursor at column 0 of the row below.
  void DrawRule(char ch);
  // A rule with " title " written over it from `column`.
  void DrawTitleRule(char ch, int column, std::string_view title);

  void ShowBanner();
  void ShowHelp();

  // Writes out whatever standard output still holds.
  void Flush();
  // The end of the output: on a console or terminal whose cursor stands
  // inside a row, a line break, so that the shell's prompt starts on a row
  // of its own; then Flush(). Output that is no console gets no byte more.
  void Finish();

 private:
  const ScreenInfo& Query();

  ConsoleDevice& device_;
  ScreenInfo info_;  // the last successful query
  std::string line_;  // WriteLine's, kept with its room from line to line
};

// The process's console, over StandardOutput().
Console& StdConsole();

int ConsoleWidth();
int CursorColumn();
int CursorRow();
void MoveCursor(int16_t column, int16_t row);
void NextRow();
void WriteText(std::string_view text);
void WriteLine(std::string_view text);
void WriteAtColumn(int column, std::string_view text);
void WriteAt(int column, int row, std::string_view text);
void DrawRule(char ch);
void DrawTitleRule(char ch, int column, std::string_view title);
void ShowBanner();
void ShowHelp();

// Everything written so far reaches standard output; call it before the
// process ends and before a failure is reported. Throws like a write.
void FlushOutput();
// Bytes that the disk writes, unchanged, through the process's own POSIX
// descriptor `descriptor`: where that shows on the terminal of standard
// output, its cursor goes on from where they leave it.
void FollowOutput(int descriptor, std::string_view bytes);
// Console::Finish on standard output: call it once, when the run ends.
// Throws like a write.
void FinishOutput();

}  // namespace strforge
