/*
 * Prints the help screen and, under a titled rule, the key and exit-code lines, which are built
 * separately from the command style passed in.
 */
#include "cli/long_help.h"

#include "cli/command_line.h"
#include "console/console.h"

namespace strforge {

std::vector<std::string> LongHelpLines(const CommandStyle& style) {
  std::vector<std::string> lines;
  if (style.dash_keys) lines.push_back("-e, -i, -?, -h  the same as /e, /i, /?");
  for (std::string& line : OptionKeyLines(style)) lines.push_back(std::move(line));
  lines.push_back("exit codes: 0 every file converted; 1 a file failed, a source was missing");
  // Twelve blanks, the width of "exit codes: ", align this with the line above.
  lines.push_back("            or a mask matched nothing; 2 an invalid command line");
  return lines;
}

void ShowLongHelp() {
  ShowHelp();
  DrawTitleRule('-', 5, "K E Y S");
  for (const std::string& line : LongHelpLines(NativeCommands())) WriteLine(line);
}

}  // namespace strforge
