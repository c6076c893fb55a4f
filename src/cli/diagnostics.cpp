#include "cli/diagnostics.h"

#include <string>

#include "console/console.h"
#include "console/terminal.h"

namespace strforge {

void WriteDiagnostic(std::string_view text) {
  FlushOutput();
  WriteDiagnosticAlone(text);
}

void WriteDiagnosticAlone(std::string_view text) {
  std::string line = "strforge: ";
  line += text;
  line += '\n';
  WriteStandardError(line);  // in one write, so that lines stay whole
}

}  // namespace strforge
