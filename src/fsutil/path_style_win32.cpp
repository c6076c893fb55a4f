// Windows paths as the system spells them; names fold case the way the
// user's language setting says, beyond A to Z too.
#include <windows.h>

#include "fsutil/path_style.h"

namespace strforge {
namespace {

void FoldAnsiCase(std::string& s) {
  if (!s.empty()) CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
}

}  // namespace

const PathStyle& NativePaths() {
  static const PathStyle style{'\\', true, FoldAnsiCase};
  return style;
}

}  // namespace strforge
