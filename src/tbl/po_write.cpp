// Writing PO templates, with strings wrapped where gettext's tools wrap
// them. gettext breaks a string after each \n of it, and within one line by
// Unicode's line breaking rules (through libunistring) at 79 columns: the
// classes and the table of pairs below are those rules for ASCII, with
// which msgcat writes a template of ASCII text back byte for byte. Any
// other character counts as a letter one column wide; msgcat may break a
// line of such text elsewhere, and never changes its message.
#include <array>
#include <cstdio>

#include "tbl/po_format.h"

namespace strforge {
namespace {

// The line breaking classes that ASCII has: exclamation (! ?), quotation
// (" '), alphabetic, prefix and postfix ($ % + \), open (( [ {), close
// parenthesis () ]), infix and symbol (, . / : ;), hyphen, numeric, break
// after (|), close (}), and space.
enum BreakClass : uint8_t { EX, QU, AL, PR, OP, CP, IS, HY, NU, BA, CL, SP };

BreakClass ClassOf(unsigned char c) {
  switch (c) {
    case '!': case '?': return EX;
    case '"': case '\'': return QU;
    case '$': case '%': case '+': case '\\': return PR;
    case '(': case '[': case '{': return OP;
    case ')': case ']': return CP;
    case ',': case '.': case '/': case ':': case ';': return IS;
    case '-': return HY;
    case '|': return BA;
    case '}': return CL;
    case ' ': return SP;
    default: return c >= '0' && c <= '9' ? NU : AL;
  }
}

// Whether a line may break between a character of the row's class and one
// of the column's: 'd' directly, 'i' only where spaces stand between them,
// 'n' never. Columns in the order of BreakClass, SP left out.
constexpr std::array<const char*, 11> kPairs = {
    // EX QU AL PR OP CP IS HY NU BA CL
    "nidddnnidin",  // EX
    "niiinnniiin",  // QU
    "niiiinniiin",  // AL
    "niidinniiin",  // PR
    "nnnnnnnnnnn",  // OP
    "niiidnniiin",  // CP
    "nidddnniiin",  // IS
    "nidddnniiin",  // HY
    "niiiinniiin",  // NU
    "nidddnnidin",  // BA
    "nididnnidin",  // CL
};

// One character of a string as it is written: itself, or one of the two
// characters of an escape.
struct Unit {
  size_t begin, end;  // its bytes in the written string
  BreakClass cls;
  bool no_break_before;  // the second character of an escape
};

size_t Utf8Length(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                         : c >= 0xF0 && c < 0xF5 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

// The escape letter gettext writes for a byte, or 0.
char EscapeLetter(char c) {
  switch (c) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\v': return 'v';
    case '\\': return '\\';
    case '"': return '"';
    default: return 0;
  }
}

// One line of a string (up to and with its LF) escaped into *written, with
// the units it is made of.
void Escape(std::string_view line, std::string* written, std::vector<Unit>* units) {
  written->clear();
  units->clear();
  for (size_t i = 0; i < line.size();) {
    const size_t n = Utf8Length(line, i);
    const size_t at = written->size();
    if (const char letter = n == 1 ? EscapeLetter(line[i]) : 0) {
      *written += '\\';
      *written += letter;
      units->push_back({at, at + 1, PR, false});
      units->push_back({at + 1, at + 2, ClassOf(static_cast<unsigned char>(letter)), true});
    } else {
      written->append(line.substr(i, n));
      const unsigned char c = static_cast<unsigned char>(line[i]);
      units->push_back({at, at + n, c < 0x80 ? ClassOf(c) : AL, false});
    }
    i += n;
  }
  // The \n that ends a line stays on the line it ends.
  if (!line.empty() && line.back() == '\n') (*units)[units->size() - 2].no_break_before = true;
}

// Where a line may break: before unit i when breaks[i].
std::vector<bool> BreakOpportunities(const std::vector<Unit>& units) {
  std::vector<bool> breaks(units.size(), false);
  bool have_previous = false, spaces = false;
  BreakClass previous = AL;
  for (size_t i = 0; i < units.size(); ++i) {
    const BreakClass cls = units[i].cls;
    if (cls == SP) {
      spaces = true;
      continue;
    }
    if (have_previous) {
      const char pair = kPairs[previous][cls];
      breaks[i] = pair == 'd' || (pair == 'i' && spaces);
    }
    if (units[i].no_break_before) breaks[i] = false;
    previous = cls;
    have_previous = true;
    spaces = false;
  }
  return breaks;
}

// The unit indexes at which the lines of `units` begin after the first,
// which begins at `column` (the columns before its text, its quote
// included). A line ends before column 79, its closing quote included,
// where it can.
std::vector<size_t> LineStarts(const std::vector<Unit>& units, size_t column) {
  constexpr size_t kLastColumn = 78;
  const std::vector<bool> breaks = BreakOpportunities(units);
  std::vector<size_t> starts;
  size_t start = 0;
  bool have_last = false;
  size_t last = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    if (breaks[i]) {
      have_last = true;
      last = i;
    }
    ++column;
    if (column > kLastColumn && have_last && last > start) {
      starts.push_back(last);
      start = last;
      column = 1 + (i + 1 - last);
      have_last = false;
    }
  }
  return starts;
}

// Writes `written`, cut before the units at `starts`, one quoted line each.
void WriteLines(std::string_view written, const std::vector<Unit>& units,
                const std::vector<size_t>& starts, std::string* out) {
  size_t from = 0;
  for (size_t k = 0; k <= starts.size(); ++k) {
    const size_t to = k < starts.size() ? units[starts[k]].begin : written.size();
    *out += '"';
    out->append(written.substr(from, to - from));
    *out += "\"\n";
    from = to;
  }
}

// The lines of `text`, each up to and with its LF; one empty line for an
// empty text.
std::vector<std::string_view> SplitAfterLf(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t from = 0;
  while (from < text.size()) {
    const size_t lf = text.find('\n', from);
    const size_t to = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(from, to - from));
    from = to;
  }
  if (lines.empty()) lines.push_back(text);
  return lines;
}

// `name` with whatever would not show as itself, or break the line, as its
// <n> escapes: bytes that are not UTF-8, and control characters.
std::string Showable(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    const size_t n = Utf8Length(name, i);
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0;
    const bool invalid = n == 1 && c >= 0x80;
    if (c < 32 || c == 127 || c1 || invalid) {
      for (size_t k = 0; k < n; ++k) {
        out += "<" + std::to_string(static_cast<unsigned char>(name[i + k])) + ">";
      }
    } else {
      out.append(name.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace

void WritePoString(std::string_view keyword, std::string_view text, std::string* out) {
  const std::vector<std::string_view> lines = SplitAfterLf(text);
  std::string written;
  std::vector<Unit> units;
  Escape(lines[0], &written, &units);
  if (lines.size() == 1 && LineStarts(units, keyword.size() + 2).empty()) {
    out->append(keyword);
    *out += ' ';
    WriteLines(written, units, {}, out);
    return;
  }
  // A string of more than one line, or one that wraps, begins on a line of
  // its own.
  out->append(keyword);
  *out += " \"\"\n";
  for (std::string_view line : lines) {
    Escape(line, &written, &units);
    WriteLines(written, units, LineStarts(units, 1), out);
  }
}

std::string PoDate(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // The civil date of a day count (Howard Hinnant's days_from_civil, reversed).
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld+0000",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest % 3600 / 60));
  return buffer;
}

std::string WritePoTemplate(const PoTemplateHeader& header, const std::vector<std::string>& texts) {
  const std::string name = Showable(header.table_name);
  std::string out =
      "# SOME DESCRIPTIVE TITLE.\n"
      "# Copyright (C) YEAR THE PACKAGE'S COPYRIGHT HOLDER\n"
      "# This file is distributed under the same license as the PACKAGE package.\n"
      "# FIRST AUTHOR <EMAIL@ADDRESS>, YEAR.\n"
      "#\n"
      "#, fuzzy\n"
      "msgid \"\"\n";
  WritePoString("msgstr",
                "Project-Id-Version: " + name + "\n" +
                    "Report-Msgid-Bugs-To: \n"
                    "POT-Creation-Date: " + header.creation_date + "\n" +
                    "PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\n"
                    "Last-Translator: FULL NAME <EMAIL@ADDRESS>\n"
                    "Language-Team: LANGUAGE <LL@li.org>\n"
                    "Language: \n"
                    "MIME-Version: 1.0\n"
                    "Content-Type: text/plain; charset=UTF-8\n"
                    "Content-Transfer-Encoding: 8bit\n"
                    "X-Generator: " + Showable(header.generator) + "\n" +
                    "X-Code-Page: " + Showable(header.code_page) + "\n",
                &out);
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string index = std::to_string(i);
    out += "\n#: " + name + ":" + index + "\n";
    WritePoString("msgctxt", index, &out);
    WritePoString("msgid", texts[i], &out);
    out += "msgstr \"\"\n";
  }
  return out;
}

}  // namespace strforge
