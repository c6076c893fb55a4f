#include "cli/command_line.h"

#include <algorithm>

#include "cli/process.h"
#include "cli/wording.h"
#include "fsutil/paths.h"
#include "tbl/code_page.h"

namespace strforge {

const char* const CommandKeys[3] = {"/E", "/I", "/?"};

TConvertMode ConvertMode = Invalid;
std::string TblPath;
std::string TxtPath;
RunOptions Options;

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The keys of a POSIX tool; any other argument that begins with "-" is a
// path.
struct DashKey {
  const char* text;
  TConvertMode mode;
};
constexpr DashKey kDashKeys[] = {
    {"-e", Export}, {"-i", Import}, {"-?", Help}, {"-h", Help},
};

// A key that selects no mode: it may stand anywhere on the line, before the
// mode's key too, and is never a path. Its "/" form is a key on every
// system, its "-" forms where the style takes them; letters in any case.
// A key that takes a value carries it after a "/" form that ends in ":"
// ("/cp:1252"), and after a long "-" form either behind "=" or as the next
// argument ("--codepage=1252", "--codepage 1252").
struct OptionKey {
  std::string_view slash;       // empty: no "/" form
  std::string_view dash_short;  // "-q"; empty: none
  std::string_view dash_long;   // "--quiet"; empty: none
  std::string_view value_name;  // "NAME" in the help; empty: the key takes no value
  // Records the key with its value; returns why the line is invalid, or
  // empty when it stands.
  std::string (*apply)(ParsedCommandLine& parsed, std::string_view value);
  std::string_view help;  // for the long help, at most 50 bytes; empty: not listed
};

template <bool RunOptions::*option>
std::string Set(ParsedCommandLine& parsed, std::string_view) {
  parsed.options.*option = true;
  return std::string();
}

// The page a /cp: names, "ansi" being the system's own.
std::string SetCodePage(ParsedCommandLine& parsed, std::string_view name) {
  const CodePage* page = nullptr;
  const unsigned ansi = AnsiCodePage();
  if (SameFolded(name, "ansi")) {
    if (ansi == 0) {
      return "/cp:ansi names the system's ANSI code page, which only Windows has; name the "
             "game's code page instead, as in /cp:1252";
    }
    page = CodePageByNumber(ansi);
    if (!page) {
      return "/cp:ansi names the system's ANSI code page, " + std::to_string(ansi) +
             ", which this tool does not know; name the game's code page instead: " +
             CodePageNamesInShort();
    }
  } else {
    page = FindCodePage(name);
  }
  if (!page) {
    return "\"" + PrintablePath(name) + "\" is no code page this tool knows; it takes " +
           CodePageNamesInShort() +
           (ansi != 0 ? "; and ansi, the system's ANSI code page" : "");
  }
  parsed.options.code_page = page;
  return std::string();
}

std::string LongHelp(ParsedCommandLine& parsed, std::string_view) {
  parsed.mode = Help;
  parsed.options.long_help = true;
  return std::string();
}

// One row a key.
constexpr OptionKey kOptionKeys[] = {
    {"/check", "", "--check", "", &Set<&RunOptions::check>,
     "convert everything in full, write nothing"},
    {"/strict", "", "--strict", "", &Set<&RunOptions::strict>,
     "a warning about a file fails it (code 11)"},
    {"/keep", "", "--keep-going", "", &Set<&RunOptions::keep_going>,
     "a batch goes on after a file that fails"},
    {"/quiet", "-q", "--quiet", "", &Set<&RunOptions::quiet>,
     "no banner, no report lines"},
    {"/version", "-V", "--version", "", &Set<&RunOptions::version>,
     "the version line alone"},
    {"/cp:", "", "--codepage", "NAME", &SetCodePage,
     "the .txt in UTF-8, through the game's code page"},
    {"/po", "", "--po", "", &Set<&RunOptions::po>,
     "gettext PO templates and files in place of .txt"},
    {"", "", "--help", "", &LongHelp, ""},
};

// How an argument stands to one form of a key.
enum class FormMatch { kNone, kWhole, kValueInside, kValueNext };

FormMatch MatchForm(std::string_view argument, std::string_view form, bool takes_value,
                    std::string_view* value) {
  if (form.empty()) return FormMatch::kNone;
  if (SameFolded(argument, form)) {
    if (!takes_value) return FormMatch::kWhole;
    // "/cp:" alone carries an empty value, which names nothing.
    if (form.back() == ':') {
      *value = std::string_view();
      return FormMatch::kValueInside;
    }
    return FormMatch::kValueNext;
  }
  if (!takes_value) return FormMatch::kNone;
  // "/cp:" carries its value after the colon, "--codepage" after "=".
  const bool colon = form.back() == ':';
  const size_t head = form.size() + (colon ? 0 : 1);
  if (argument.size() < head || !SameFolded(argument.substr(0, form.size()), form)) {
    return FormMatch::kNone;
  }
  if (!colon && argument[form.size()] != '=') return FormMatch::kNone;
  *value = argument.substr(head);
  return FormMatch::kValueInside;
}

// The key `argument` is a form of, with its value; null when it is none.
// The "/" form of a value key must carry its value; a long "-" form may
// leave it to the next argument (*value_next).
const OptionKey* FindOptionKey(std::string_view argument, const CommandStyle& style,
                               std::string_view* value, bool* value_next) {
  for (const OptionKey& key : kOptionKeys) {
    const bool takes_value = !key.value_name.empty();
    const std::string_view forms[] = {key.slash, style.dash_keys ? key.dash_short : "",
                                      style.dash_keys ? key.dash_long : ""};
    for (size_t f = 0; f < 3; ++f) {
      const FormMatch match = MatchForm(argument, forms[f], takes_value, value);
      if (match == FormMatch::kNone) continue;
      if (match == FormMatch::kValueNext && f != 2) continue;
      *value_next = match == FormMatch::kValueNext;
      return &key;
    }
  }
  return nullptr;
}

// The mode a key selects, or -1 when the argument is no key.
int KeyIndex(std::string_view argument, const CommandStyle& style) {
  for (int i = 0; i < 3; ++i) {
    if (SameFolded(argument, CommandKeys[i])) return i;
  }
  if (style.dash_keys) {
    for (const DashKey& key : kDashKeys) {
      if (SameFolded(argument, key.text)) return key.mode;
    }
  }
  return -1;
}

// The form that keeps a mask from the shell, for the mode in use.
std::string QuotedMaskHint(TConvertMode mode) {
  return "quote it, as in: " + TreeExample(mode != Import, '/');
}

bool IsLetters(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// "/x" (no other "/"), and where "-" keys are taken "-x", "--xyz", "--x-y".
bool LooksLikeKey(std::string_view argument, const CommandStyle& style) {
  if (argument.size() >= 2 && argument[0] == '/') return IsLetters(argument.substr(1));
  if (!style.dash_keys || argument.size() < 2 || argument[0] != '-') return false;
  if (argument[1] != '-') return IsLetters(argument.substr(1));
  std::string words(argument.substr(2));
  std::replace(words.begin(), words.end(), '-', 'a');
  return words.size() >= 1 && argument[2] != '-' && IsLetters(words);
}

// Every key `style` takes, as the user writes them: "/e, /i, /?, -e, ...".
std::string KeyList(const CommandStyle& style) {
  std::string list = "/e, /i, /?";
  if (style.dash_keys) {
    for (const DashKey& key : kDashKeys) list += ", " + std::string(key.text);
  }
  for (const OptionKey& key : kOptionKeys) {
    const std::string_view value = key.value_name;
    if (!key.slash.empty()) list += ", " + std::string(key.slash) + std::string(value);
    if (!style.dash_keys) continue;
    if (!key.dash_short.empty()) list += ", " + std::string(key.dash_short);
    if (!key.dash_long.empty()) {
      list += ", " + std::string(key.dash_long) + (value.empty() ? "" : "=" + std::string(value));
    }
  }
  return list;
}

bool IsBlank(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

}  // namespace

bool EndsWithFolded(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         SameFolded(text.substr(text.size() - suffix.size()), suffix);
}

bool HasWildcards(std::string_view path) {
  return path.find_first_of("?*") != std::string_view::npos;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  size_t i = 0;
  while (true) {
    // Where an argument may begin, blanks and pairs of quotes are skipped.
    while (i < line.size()) {
      if (IsBlank(line[i])) {
        ++i;
      } else if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        i += 2;
      } else {
        break;
      }
    }
    // A NUL (byte 0) ends the line as the end of the string does.
    if (i >= line.size() || line[i] == '\0') break;
    size_t start = i;
    bool quoted = false;
    while (i < line.size() && line[i] != '\0' && (quoted || !IsBlank(line[i]))) {
      if (line[i] == '"') quoted = !quoted;
      ++i;
    }
    std::string argument(line.substr(start, i - start));
    if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"') {
      argument = argument.substr(1, argument.size() - 2);
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::string Argument(size_t index) {
  const std::vector<std::string>& arguments = ProcessArguments();
  return index >= 1 && index <= arguments.size() ? arguments[index - 1] : std::string();
}

size_t ArgumentCount() {
  size_t count = 0;
  while (!Argument(count + 1).empty()) ++count;
  return count;
}

ParsedCommandLine ParseArguments(const std::vector<std::string>& arguments,
                                 const CommandStyle& style) {
  ParsedCommandLine parsed;
  size_t positional = 0;
  // The count ends at the first empty argument.
  size_t count = 0;
  while (count < arguments.size() && !arguments[count].empty()) ++count;
  for (size_t i = 0; i < count; ++i) {
    const std::string& argument = arguments[i];
    int key = KeyIndex(argument, style);
    if (key >= 0) {
      parsed.mode = static_cast<TConvertMode>(key);
      continue;
    }
    std::string_view value;
    bool value_next = false;
    if (const OptionKey* option = FindOptionKey(argument, style, &value, &value_next)) {
      if (value_next) {
        if (i + 1 == count) {
          if (parsed.refusal.empty()) {
            parsed.refusal = PrintablePath(argument) + " takes a value, and none follows it";
          }
          parsed.valid = false;
          continue;
        }
        value = arguments[++i];
      }
      std::string why = option->apply(parsed, value);
      if (!why.empty()) {
        if (parsed.refusal.empty()) parsed.refusal = std::move(why);
        parsed.valid = false;
      }
      continue;
    }
    ++positional;
    if (LooksLikeKey(argument, style)) parsed.key_like.push_back(argument);
    switch (parsed.mode) {
      case Export:
        if (positional == 1) parsed.tbl_path = argument;
        if (positional == 2) parsed.txt_path = argument;
        break;
      case Import:
        if (positional == 1) parsed.txt_path = argument;
        if (positional == 2) parsed.tbl_path = argument;
        break;
      case Help:
      case Invalid:
        parsed.valid = false;
        break;
    }
  }
  if (parsed.mode == Export || parsed.mode == Import) {
    const std::string& source = parsed.mode == Export ? parsed.tbl_path : parsed.txt_path;
    const size_t needed = HasWildcards(source) ? 1 : 2;
    if (positional < needed) parsed.valid = false;
    // A PO file is UTF-8: the entries' bytes need the page to become text.
    if (parsed.options.po && !parsed.options.code_page) {
      if (parsed.refusal.empty()) {
        parsed.refusal =
            "/po needs /cp:NAME, the game's code page: a PO file is UTF-8, and the page says "
            "which character each byte of the table is; as in /po /cp:1252";
      }
      parsed.valid = false;
    }
  }
  parsed.paths = positional;
  return parsed;
}

std::vector<std::string> OptionKeyLines(const CommandStyle& style) {
  auto slash_form = [](const OptionKey& key) {
    return key.slash.empty() ? std::string() : std::string(key.slash) + std::string(key.value_name);
  };
  auto dash_forms = [&](const OptionKey& key) {
    if (!style.dash_keys) return std::string();
    std::string forms(key.dash_short);
    if (!key.dash_long.empty()) {
      if (!forms.empty()) forms += ", ";
      forms += key.dash_long;
      if (!key.value_name.empty()) forms += "=" + std::string(key.value_name);
    }
    return forms;
  };
  size_t slash_width = 0, dash_width = 0;
  for (const OptionKey& key : kOptionKeys) {
    if (key.help.empty()) continue;
    slash_width = std::max(slash_width, slash_form(key).size());
    dash_width = std::max(dash_width, dash_forms(key).size());
  }
  std::vector<std::string> lines;
  for (const OptionKey& key : kOptionKeys) {
    if (key.help.empty()) continue;
    std::string line = slash_form(key);
    line.resize(slash_width + 2, ' ');
    if (dash_width > 0) {
      line += dash_forms(key);
      line.resize(slash_width + 2 + dash_width + 2, ' ');
    }
    line += key.help;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string RefuseExpandedMask(ParsedCommandLine& parsed, Disk& disk, const CommandStyle& style,
                               const PathStyle& paths) {
  if (!style.shell_expands_masks) return std::string();
  if (parsed.paths > 2) {
    parsed.valid = false;
    return Grouped(parsed.paths) +
           " paths on the command line, but it takes at most 2 (a source and a destination): "
           "the shell probably expanded an unquoted mask; " +
           QuotedMaskHint(parsed.mode);
  }
  if (!parsed.valid || (parsed.mode != Export && parsed.mode != Import)) return std::string();
  // Two names that a mask matched: the second is one more source, and the
  // conversion would write over it.
  const bool exporting = parsed.mode == Export;
  if (HasWildcards(exporting ? parsed.tbl_path : parsed.txt_path)) return std::string();
  const std::string& destination = exporting ? parsed.txt_path : parsed.tbl_path;
  if (!EndsWithFolded(destination, exporting ? ".tbl" : ".txt")) return std::string();
  const std::string path = ExpandPath(disk, destination, paths);
  if (!disk.FileExists(path)) return std::string();
  parsed.valid = false;
  return PrintablePath(path) +
         (exporting ? ": refused: the export would overwrite this existing .tbl file with text; "
                    : ": refused: the import would overwrite this existing .txt file with a "
                      "table; ") +
         "if the shell expanded an unquoted mask, " + QuotedMaskHint(parsed.mode);
}

std::vector<std::string> NotKeyNotes(ParsedCommandLine& parsed, Disk& disk,
                                     const CommandStyle& style, const PathStyle& paths) {
  std::vector<std::string> notes;
  for (const std::string& argument : parsed.key_like) {
    const std::string path = ExpandPath(disk, argument, paths);
    if (disk.FileExists(path) || disk.DirectoryExists(path)) continue;
    notes.push_back(PrintablePath(argument) + " is not a key (the keys are " + KeyList(style) +
                    "); it was read as a path");
    --parsed.paths;
  }
  return notes;
}

bool ParseCommandLine(std::string* refusal, std::vector<std::string>* notes) {
  std::vector<std::string> arguments;
  const size_t count = ArgumentCount();
  for (size_t i = 1; i <= count; ++i) arguments.push_back(Argument(i));
  ParsedCommandLine parsed = ParseArguments(arguments, NativeCommands());
  std::vector<std::string> not_keys = NotKeyNotes(parsed, RealDisk(), NativeCommands());
  if (notes) *notes = std::move(not_keys);
  std::string why = RefuseExpandedMask(parsed, RealDisk(), NativeCommands());
  if (refusal) *refusal = parsed.refusal.empty() ? std::move(why) : parsed.refusal;
  ConvertMode = parsed.mode;
  Options = parsed.options;
  // Paths are only ever assigned, never cleared.
  if (!parsed.tbl_path.empty()) TblPath = parsed.tbl_path;
  if (!parsed.txt_path.empty()) TxtPath = parsed.txt_path;
  return parsed.valid;
}

}  // namespace strforge
