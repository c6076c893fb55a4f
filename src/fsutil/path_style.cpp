/*
 * Provides the two fixed path styles, each built once on first use; both fold A to Z only,
 * whatever the host's language setting.
 */
#include "fsutil/path_style.h"

namespace strforge {

void FoldAsciiCase(std::string& s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

const PathStyle& WindowsPaths() {
  static const PathStyle style{'\\', true, FoldAsciiCase};
  return style;
}

const PathStyle& PosixPaths() {
  static const PathStyle style{'/', false, FoldAsciiCase};
  return style;
}

}  // namespace strforge
