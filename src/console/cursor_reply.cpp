#include "console/cursor_reply.h"

#include <cstring>
#include <string_view>

namespace strforge {
namespace {

// Terminals that report their cursor (terminfo's u7), by the first part of
// their name: "xterm-256color" is an xterm, "screen.xterm-256color" a screen.
constexpr std::string_view kAnswering[] = {
    "xterm",   "rxvt",    "linux",     "vt100",  "vt102",  "vt220",   "vt320", "vt420",
    "vt520",   "ansi",    "alacritty", "foot",   "st",     "konsole", "gnome", "putty",
    "wezterm", "contour", "kitty",     "mlterm", "mintty", "cygwin",
};
constexpr std::string_view kMultiplexers[] = {"screen", "tmux"};

template <size_t N>
bool OfFamily(std::string_view name, const std::string_view (&families)[N]) {
  for (std::string_view family : families) {
    if (name.substr(0, family.size()) != family) continue;
    if (name.size() == family.size()) return true;
    char next = name[family.size()];
    if (next == '-' || next == '.' || next == '+') return true;
  }
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the decimal number at *at (at least one digit, at most six), 1 or more.
bool Number(std::string_view text, size_t* at, int* value) {
  size_t start = *at;
  *value = 0;
  while (*at < text.size() && IsDigit(text[*at]) && *at - start < 6)
    *value = *value * 10 + (text[(*at)++] - '0');
  return *at > start && *value >= 1;
}

}  // namespace

bool TerminalAnswers(const char* term, bool remote) {
  if (!term) return false;
  std::string_view name(term, std::strlen(term));
  if (OfFamily(name, kMultiplexers)) return true;
  return !remote && OfFamily(name, kAnswering);
}

bool TakeCursorReply(std::string* input, int* column, int* row) {
  std::string_view text(*input);
  for (size_t start = text.find("\x1b["); start != text.npos;
       start = text.find("\x1b[", start + 1)) {
    size_t at = start + 2;
    int r, c;
    if (!Number(text, &at, &r) || at >= text.size() || text[at++] != ';') continue;
    if (!Number(text, &at, &c) || at >= text.size() || text[at++] != 'R') continue;
    *row = r - 1;
    *column = c - 1;
    input->erase(start, at - start);
    return true;
  }
  return false;
}

}  // namespace strforge
