// Reading PO files: the tokens of the format (keywords, strings, comments),
// its entries, and the table's entries from its messages. What msgfmt
// --check refuses is refused here too, at the first fault found.
#include <algorithm>
#include <map>
#include <optional>

#include "tbl/po_format.h"

namespace strforge {
namespace {

// Turns the bytes of a PO file into table entries in index order, or into the first fault found.
// ReadPo drives it in stages: the Lexer cuts the lines into tokens, the Parser groups those into
// messages, and ReadPo then checks charset, UTF-8 and indexes before it fills the catalog. The
// stages share one PoProblem, which the failing stage fills before it returns false. Each string
// token carries its offset in the file, which ends up in the entry's pieces. PoPosition needs
// those pieces, and the same file bytes, to turn an offset in a text back into a line and column.
struct Token {
  enum Kind { kKeyword, kString, kFlags, kReference, kComment } kind;
  bool obsolete = false;  // on a line that begins with #~
  bool previous = false;  // on a line that begins with #| (or #~|): an earlier msgid
  size_t offset = 0;      // in the file
  uint64_t line = 0;
  std::string text;  // the keyword, the string's bytes, or the comment after its mark
};

// A line feed is absent because the lexer has already cut the file into lines at it. A carriage
// return counts as space, so the CR of a CRLF line end is passed over outside strings.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The brackets are word characters so that "msgstr[0]" arrives as one word; Line then checks its
// form.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' ||
         c == '[' || c == ']';
}
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the UTF-8 character at s[i], or 0 when its bytes are not one.
size_t Utf8At(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  size_t n;
  unsigned min;
  // Lead bytes C0 and C1 could start only overlong forms, and F5 upwards only values past
  // 0x10FFFF, so none of them gets a length.
  if (c >= 0xC2 && c < 0xE0) {
    n = 2;
    min = 0x80;
  } else if (c >= 0xE0 && c < 0xF0) {
    n = 3;
    min = 0x800;
  } else if (c >= 0xF0 && c < 0xF5) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  unsigned value = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    value = value << 6 | (b & 0x3F);
  }
  // E0 80 80 passes the pattern test but has the value 0, below the 0x800 that three bytes are
  // for, and is refused here.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return 0;
  return n;
}

// Cuts a PO file into tokens.
class Lexer {
 public:
  Lexer(std::string_view file, PoProblem* problem) : file_(file), problem_(problem) {}

  // Appends to *tokens and keeps what it has read when it fails: ReadPo looks through those tokens
  // for the index of the message the fault lies in.
  bool Run(std::vector<Token>* tokens);
  // Where the first string byte beyond ASCII stands, and the first that is
  // not UTF-8: what they mean depends on the header's charset.
  std::optional<size_t> first_non_ascii, first_not_utf8;
  // Whether the fault stopped the reading inside a token rather than where
  // a new one begins.
  bool in_string_ = false;

 private:
  // Fills the shared problem and returns false, so callers can write "return Fail(...)". The line
  // told is the current one, so `at` must lie on the line that begins at line_start_.
  bool Fail(PoFault fault, size_t at, std::string detail = {}) {
    // A NUL counts as inside a token wherever it stands on its line. IndexInProgress uses this to
    // decide whether a finished message is still the one to blame.
    in_string_ = fault == PoFault::kEndOfLineInString || fault == PoFault::kEndOfFileInString ||
                 fault == PoFault::kBadEscape || fault == PoFault::kNulByte;
    problem_->fault = fault;
    PoLineAndColumn(at);
    problem_->detail = std::move(detail);
    return false;
  }
  void PoLineAndColumn(size_t at) {
    problem_->line = line_;
    uint64_t column = 1;
    for (size_t i = line_start_; i < at && i < file_.size(); ++i) {
      // UTF-8 continuation bytes (10xxxxxx) are not counted, so the column is in characters: after
      // "é" in two bytes it has grown by one.
      if ((static_cast<unsigned char>(file_[i]) & 0xC0) != 0x80) ++column;
    }
    problem_->column = column;
  }
  // The tokens of one line from `p`, up to its end `end`.
  bool Line(size_t p, size_t end, bool obsolete, bool previous, std::vector<Token>* tokens);
  bool String(size_t* p, size_t end, Token* token);

  std::string_view file_;
  PoProblem* problem_;
  uint64_t line_ = 0;
  size_t line_start_ = 0;
};

bool Lexer::Run(std::vector<Token>* tokens) {
  if (file_.substr(0, 3) == "\xEF\xBB\xBF") {
    line_ = 1;
    return Fail(PoFault::kByteOrderMark, 0);
  }
  // Searched for once, then compared with the end of each line. A fault on an earlier line is
  // therefore told before a NUL further down, and without a NUL npos is below no line's end.
  const size_t nul = file_.find('\0');
  size_t start = 0;
  while (start < file_.size()) {
    ++line_;
    line_start_ = start;
    const size_t lf = file_.find('\n', start);
    const size_t end = lf == std::string_view::npos ? file_.size() : lf;
    if (nul < end) return Fail(PoFault::kNulByte, nul);
    if (!Line(start, end, false, false, tokens)) return false;
    // On a last line without a line feed this is one past the file's size, which ends the loop.
    start = end + 1;
  }
  return true;
}

// Adds the tokens of file_[p, end) and stops at the first fault. The two flags are copied into
// each token, since the marks #~ and #| apply to the whole rest of the line.
bool Lexer::Line(size_t p, size_t end, bool obsolete, bool previous, std::vector<Token>* tokens) {
  while (p < end) {
    const char c = file_[p];
    if (IsSpace(c)) {
      ++p;
      continue;
    }
    Token token{.kind = Token::kString, .obsolete = obsolete, .previous = previous,
                .offset = p, .line = line_, .text = {}};
    if (c == '#') {
      const char mark = p + 1 < end ? file_[p + 1] : '\0';
      // The rest of the line is read again as ordinary tokens with the flag set. As the flag must
      // still be clear, a second "#~" on the same line is a plain comment and the recursion is
      // bounded.
      if (mark == '~' && !obsolete) return Line(p + 2, end, true, previous, tokens);
      if (mark == '|' && !previous) return Line(p + 2, end, obsolete, true, tokens);
      token.kind = mark == ',' ? Token::kFlags : mark == ':' ? Token::kReference
                                                             : Token::kComment;
      // A comment takes the line to its end. The clamps to `end` are for a lone "#" at the end of
      // a line, where p + 2 would lie beyond it; its text is empty.
      token.text = file_.substr(p + 2 > end ? end : p + 2, end - std::min(p + 2, end));
      tokens->push_back(std::move(token));
      return true;
    }
    if (c == '"') {
      if (!String(&p, end, &token)) return false;
      tokens->push_back(std::move(token));
      continue;
    }
    if (!IsWordChar(c)) return Fail(PoFault::kUnexpected, p, std::string(1, c));
    size_t q = p;
    while (q < end && IsWordChar(file_[q])) ++q;
    token.kind = Token::kKeyword;
    token.text = file_.substr(p, q - p);
    const std::string& word = token.text;
    bool known = word == "msgctxt" || word == "msgid" || word == "msgid_plural" ||
                 word == "msgstr" || word == "domain";
    // "msgstr[]" has 8 characters, so a size above 8 asks for at least one character between the
    // brackets, and the loop wants digits there. "msgstr[0]" passes and "msgstr[a]" is an unknown
    // keyword.
    if (!known && word.size() > 8 && word.compare(0, 7, "msgstr[") == 0 && word.back() == ']') {
      known = true;
      for (size_t k = 7; k + 1 < word.size(); ++k) known = known && IsDigit(word[k]);
    }
    if (!known) return Fail(PoFault::kUnknownKeyword, p, word);
    tokens->push_back(std::move(token));
    p = q;
  }
  return true;
}

// The string whose opening quote is at *p, its escapes decoded.
bool Lexer::String(size_t* p, size_t end, Token* token) {
  size_t i = *p + 1;
  std::string& out = token->text;
  for (;;) {
    // The line's end comes before any closing quote. It is also the file's end only when the last
    // line has no line feed. Either way the fault points at the opening quote, not at where the
    // reading stopped.
    if (i >= end) {
      return Fail(end == file_.size() ? PoFault::kEndOfFileInString : PoFault::kEndOfLineInString,
                  *p);
    }
    const char c = file_[i];
    if (c == '"') break;
    if (c != '\\') {
      if (static_cast<unsigned char>(c) >= 0x80) {
        if (!first_non_ascii) first_non_ascii = i;
        // The view is cut at the line's end, so a character broken off there is not completed with
        // bytes of the next line.
        const size_t n = Utf8At(file_.substr(0, end), i);
        if (n == 0) {
          // Not a fault yet: the byte is kept and its place remembered, because ReadPo first looks
          // whether the header names another charset. Only raw bytes come here; those made by
          // escapes such as \377 are not checked in this place.
          if (!first_not_utf8) first_not_utf8 = i;
          out += c;
          ++i;
          continue;
        }
        out.append(file_.substr(i, n));
        i += n;
        continue;
      }
      out += c;
      ++i;
      continue;
    }
    const size_t backslash = i++;
    // '\0' stands for "nothing follows the backslash on this line". It cannot be a real byte, as
    // Run has refused lines that hold a NUL.
    const char e = i < end ? file_[i] : '\0';
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'r': out += '\r'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case 'a': out += '\a'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'x': {
        // As many hex digits as follow; the byte is the value's low 8 bits.
        size_t k = i + 1;
        // Masking at each step keeps the value from overflowing however many digits follow:
        // "\x141" goes 0x1, 0x14, 0x41 and gives "A".
        unsigned value = 0;
        while (k < end && HexValue(file_[k]) >= 0) value = (value << 4 | HexValue(file_[k++])) & 0xFF;
        if (k == i + 1) return Fail(PoFault::kBadEscape, backslash, "\\x");
        out += static_cast<char>(value);
        i = k;
        continue;
      }
      default: {
        if (e >= '0' && e <= '7') {
          size_t k = i;
          unsigned value = 0;
          // At most three octal digits are taken, so "\1012" is "A" followed by "2". "\777" is
          // 511, of which the low 8 bits, 255, are kept.
          while (k < end && k < i + 3 && file_[k] >= '0' && file_[k] <= '7') {
            value = value * 8 + static_cast<unsigned>(file_[k++] - '0');
          }
          out += static_cast<char>(value & 0xFF);
          i = k;
          continue;
        }
        if (i >= end) {
          return Fail(end == file_.size() ? PoFault::kEndOfFileInString
                                          : PoFault::kEndOfLineInString,
                      *p);
        }
        // The detail holds the whole UTF-8 character after the backslash, so that a message
        // quoting it does not show half of one; a byte that starts none is taken alone.
        const size_t n = Utf8At(file_.substr(0, end), i);
        return Fail(PoFault::kBadEscape, backslash,
                    "\\" + std::string(file_.substr(i, n ? n : 1)));
      }
    }
    ++i;
  }
  *p = i + 1;
  return true;
}

// An entry of the file as the parser found it.
struct Message {
  bool obsolete = false;
  bool has_context = false;
  std::string context, msgid, msgstr;
  bool fuzzy = false;
  std::vector<std::string> references;  // the words of its #: comments
  uint64_t line = 0;                    // of its first keyword
  uint64_t msgstr_line = 0;
  std::vector<PoEntry::Piece> msgid_pieces, msgstr_pieces;
};

// Splits the text at commas and compares whole words without the space around them: " fuzzy,
// c-format" holds "fuzzy" but not "format".
bool HasFlag(std::string_view flags, std::string_view flag) {
  size_t from = 0;
  // The last word ends at flags.size(), which sets `from` one past it and ends the loop; hence
  // "<=", which still looks at an empty word after a final comma.
  while (from <= flags.size()) {
    size_t comma = flags.find(',', from);
    if (comma == std::string_view::npos) comma = flags.size();
    std::string_view word = flags.substr(from, comma - from);
    while (!word.empty() && IsSpace(word.front())) word.remove_prefix(1);
    while (!word.empty() && IsSpace(word.back())) word.remove_suffix(1);
    if (word == flag) return true;
    from = comma + 1;
  }
  return false;
}

void AddWords(std::string_view text, std::vector<std::string>* words) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    size_t j = i;
    while (j < text.size() && !IsSpace(text[j])) ++j;
    if (j > i) words->emplace_back(text.substr(i, j - i));
    i = j;
  }
}

// The number after the last ':' of `text`, or the whole of it, when that is
// all digits.
std::optional<uint64_t> TrailingNumber(std::string_view text) {
  const size_t colon = text.rfind(':');
  const std::string_view digits = colon == std::string_view::npos ? text : text.substr(colon + 1);
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    // Saturates instead of wrapping round. A huge number must not come out as a small, valid
    // index; as UINT64_MAX it is beyond any message count and ReadPo reports it as out of range.
    value = value > UINT64_MAX / 10 - 1 ? UINT64_MAX : value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// The entry's index from its context, or else from its references.
std::optional<uint64_t> IndexOf(const Message& m) {
  // A context decides alone: when it ends in no number, the references are not asked.
  if (m.has_context) return TrailingNumber(m.context);
  std::optional<uint64_t> found;
  for (const std::string& word : m.references) {
    if (word.find(':') == std::string::npos) continue;
    const std::optional<uint64_t> n = TrailingNumber(word);
    if (!n) continue;
    // Two references may repeat the same number, but when they disagree neither is chosen and the
    // message has no index.
    if (found && *found != *n) return std::nullopt;
    found = n;
  }
  return found;
}

// The index of the message that the last of `tokens` belong to, as far as
// they tell it: for a fault that stops the reading within that message.
// A fault where a new token begins, after a whole message, is in none.
std::optional<uint64_t> IndexInProgress(const std::vector<Token>& tokens, bool in_token) {
  Message m;
  bool after_msgstr = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.previous || t.obsolete) continue;
    const bool starts = t.kind != Token::kString &&
                        (t.kind != Token::kKeyword || t.text == "msgctxt" || t.text == "msgid");
    if (after_msgstr && starts) {
      m = Message();
      after_msgstr = false;
    }
    if (t.kind == Token::kReference) AddWords(t.text, &m.references);
    if (t.kind == Token::kKeyword) {
      if (t.text.compare(0, 6, "msgstr") == 0) after_msgstr = true;
      if (t.text == "msgctxt" && i + 1 < tokens.size() && tokens[i + 1].kind == Token::kString) {
        m.has_context = true;
        m.context = tokens[i + 1].text;
      }
    }
  }
  // After a msgstr the message may be complete. Only a fault inside a token, such as an unclosed
  // msgstr string, still belongs to it.
  if (after_msgstr && !in_token) return std::nullopt;
  return IndexOf(m);
}

// Reads the tokens by recursive descent with i_ as the only cursor. Run handles what stands
// between messages, Entry reads one message, and Strings reads one keyword with its strings.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, PoProblem* problem)
      : tokens_(tokens), problem_(problem) {}
  bool Run(std::vector<Message>* messages);

 private:
  bool Fail(PoFault fault, const Token& at, std::string detail = {}) {
    return Fail(fault, at.line, std::move(detail));
  }
  // Leaves the column at 0, since these faults concern a whole line, and adds the index when
  // index_ holds one. index_ must therefore be up to date before anything that can fail.
  bool Fail(PoFault fault, uint64_t line, std::string detail = {}) {
    problem_->fault = fault;
    problem_->line = line;
    problem_->detail = std::move(detail);
    if (index_) {
      problem_->has_index = true;
      problem_->index = *index_;
    }
    return false;
  }
  bool AtKeyword(std::string_view word) const {
    return i_ < tokens_.size() && tokens_[i_].kind == Token::kKeyword &&
           !tokens_[i_].previous && tokens_[i_].text == word;
  }
  // The strings after the keyword at i_, joined; i_ moves past them.
  bool Strings(bool obsolete, std::string* text, std::vector<PoEntry::Piece>* pieces);
  bool Entry(Message* m);

  const std::vector<Token>& tokens_;
  PoProblem* problem_;
  size_t i_ = 0;
  std::optional<uint64_t> index_;  // of the message being read, once it is known
};

// The caller has checked that a keyword stands at i_. `pieces` may be null where no positions are
// needed, as for a context.
bool Parser::Strings(bool obsolete, std::string* text, std::vector<PoEntry::Piece>* pieces) {
  const Token& keyword = tokens_[i_++];
  if (keyword.obsolete != obsolete) return Fail(PoFault::kMixedObsolete, keyword);
  bool any = false;
  // A comment line ends the run as well, so strings that belong together must stand on adjoining
  // lines or be separated by blank ones.
  while (i_ < tokens_.size() && tokens_[i_].kind == Token::kString && !tokens_[i_].previous) {
    const Token& s = tokens_[i_++];
    if (s.obsolete != obsolete) return Fail(PoFault::kMixedObsolete, s);
    // Recorded before the append, so the size is where this string will begin. For "", "Hello\n"
    // and "World" the offsets are 0, 0 and 6.
    if (pieces) pieces->push_back({text->size(), s.offset});
    text->append(s.text);
    any = true;
  }
  if (!any) return Fail(PoFault::kMissingString, keyword, keyword.text);
  return true;
}

bool Parser::Entry(Message* m) {
  const Token& first = tokens_[i_];
  m->obsolete = first.obsolete;
  m->line = first.line;
  if (first.text == "domain") return Fail(PoFault::kDomain, first);
  if (AtKeyword("msgctxt")) {
    m->has_context = true;
    if (!Strings(m->obsolete, &m->context, nullptr)) return false;
    // Replaces the index taken from the references, even by none, in agreement with IndexOf, so
    // later faults in this message name the right entry.
    index_ = TrailingNumber(m->context);
    if (!AtKeyword("msgid")) return Fail(PoFault::kMissingMsgid, first);
  } else if (!AtKeyword("msgid")) {
    return Fail(PoFault::kUnexpected, first, first.text);
  }
  const Token& msgid = tokens_[i_];
  if (!Strings(m->obsolete, &m->msgid, &m->msgid_pieces)) return false;
  if (AtKeyword("msgid_plural")) {
    // Plural messages are refused because an entry has a single text; an obsolete one takes no
    // part in the table and may pass.
    if (!m->obsolete) return Fail(PoFault::kPlural, tokens_[i_]);
    // An obsolete plural message is read to its end and ignored.
    std::string ignored;
    if (!Strings(true, &ignored, nullptr)) return false;
    bool any = false;
    while (i_ < tokens_.size() && tokens_[i_].kind == Token::kKeyword && !tokens_[i_].previous &&
           tokens_[i_].text.compare(0, 7, "msgstr[") == 0) {
      if (!Strings(true, &ignored, nullptr)) return false;
      any = true;
    }
    if (!any) return Fail(PoFault::kMissingMsgstr, msgid);
    return true;
  }
  if (!AtKeyword("msgstr")) return Fail(PoFault::kMissingMsgstr, msgid);
  m->msgstr_line = tokens_[i_].line;
  return Strings(m->obsolete, &m->msgstr, &m->msgstr_pieces);
}

bool Parser::Run(std::vector<Message>* messages) {
  std::map<std::string, uint64_t> seen;  // context \4 msgid -> its line
  // Flags and references come before the message they belong to, so they are gathered here, handed
  // to the next message and cleared once it is stored.
  bool fuzzy = false;
  std::vector<std::string> references;
  while (i_ < tokens_.size()) {
    const Token& t = tokens_[i_];
    if (t.previous || t.kind == Token::kComment || t.kind == Token::kFlags ||
        t.kind == Token::kReference) {
      if (!t.obsolete && t.kind == Token::kFlags && !t.previous) fuzzy = fuzzy || HasFlag(t.text, "fuzzy");
      if (!t.obsolete && t.kind == Token::kReference && !t.previous) AddWords(t.text, &references);
      ++i_;
      continue;
    }
    if (t.kind == Token::kString) return Fail(PoFault::kUnexpected, t, "\"");
    Message m;
    m.fuzzy = fuzzy;
    m.references = std::move(references);
    // Set from the references before Entry runs, so that a fault inside the message can already
    // name its index.
    index_.reset();
    if (!m.has_context) index_ = IndexOf(m);
    if (!Entry(&m)) return false;
    if (!m.has_context) index_ = IndexOf(m);
    // The separator keeps a message with an empty context apart from one with none, and context
    // "a" with msgid "b" apart from a plain msgid "ab". Obsolete messages are entered under the
    // same keys.
    const std::string key = (m.has_context ? m.context + '\4' : std::string()) + m.msgid;
    const auto [where, added] = seen.emplace(key, m.line);
    if (!added) {
      problem_->other_line = where->second;
      return Fail(PoFault::kDuplicate, m.line);
    }
    // msgfmt --check: a translation begins and ends with \n where its
    // original does.
    if (!m.obsolete && !m.fuzzy && !m.msgstr.empty() && (m.has_context || !m.msgid.empty())) {
      const auto begins = [](const std::string& s) { return !s.empty() && s.front() == '\n'; };
      const auto ends = [](const std::string& s) { return !s.empty() && s.back() == '\n'; };
      if (begins(m.msgid) != begins(m.msgstr)) return Fail(PoFault::kNewlines, m.msgstr_line, "begin");
      if (ends(m.msgid) != ends(m.msgstr)) return Fail(PoFault::kNewlines, m.msgstr_line, "end");
    }
    messages->push_back(std::move(m));
    index_.reset();
    fuzzy = false;
    references.clear();
  }
  return true;
}

// The charset that the header's Content-Type names, or "" without one.
std::string HeaderCharset(std::string_view header) {
  const size_t field = header.find("Content-Type:");
  if (field == std::string_view::npos) return {};
  const size_t line_end = std::min(header.find('\n', field), header.size());
  const std::string_view line = header.substr(field, line_end - field);
  const size_t at = line.find("charset=");
  if (at == std::string_view::npos) return {};
  size_t end = at + 8;
  while (end < line.size() && !IsSpace(line[end]) && line[end] != ';') ++end;
  return std::string(line.substr(at + 8, end - at - 8));
}

// ASCII and its other names are accepted because ASCII text is valid UTF-8, and CHARSET because it
// is the placeholder of an unfilled template. Case is ignored.
bool IsUtf8Name(std::string name) {
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return name == "UTF-8" || name == "UTF8" || name == "CHARSET" || name == "ASCII" ||
         name == "US-ASCII" || name == "ANSI_X3.4-1968";
}

// Counts from the start of the file on each call, so it suits a single report rather than a loop
// over tokens.
uint64_t LineOf(std::string_view file, size_t offset) {
  uint64_t line = 1;
  for (size_t i = 0; i < offset; ++i) line += file[i] == '\n';
  return line;
}

}  // namespace

bool ReadPo(std::string_view file, PoCatalog* catalog, PoProblem* problem) {
  *catalog = PoCatalog();
  *problem = PoProblem();
  std::vector<Token> tokens;
  Lexer lexer(file, problem);
  if (!lexer.Run(&tokens)) {
    if (const std::optional<uint64_t> index = IndexInProgress(tokens, lexer.in_string_)) {
      problem->has_index = true;
      problem->index = *index;
    }
    return false;
  }
  std::vector<Message> messages;
  if (!Parser(tokens, problem).Run(&messages)) return false;

  // The header is the message without a context whose msgid is empty.
  const Message* header = nullptr;
  for (const Message& m : messages) {
    if (!m.obsolete && !m.has_context && m.msgid.empty()) {
      header = &m;
      break;
    }
  }
  // The charset is judged before the bytes: a Latin-1 file that says so is told as kCharset, not
  // as broken UTF-8. A header that names no charset is let through, and the UTF-8 check below
  // still applies.
  if (header) {
    const std::string charset = HeaderCharset(header->msgstr);
    if (!charset.empty() && !IsUtf8Name(charset)) {
      problem->fault = PoFault::kCharset;
      problem->line = header->line;
      problem->detail = charset;
      return false;
    }
  } else if (lexer.first_non_ascii) {
    problem->fault = PoFault::kNoCharset;
    problem->line = LineOf(file, *lexer.first_non_ascii);
    return false;
  }
  if (lexer.first_not_utf8) {
    problem->fault = PoFault::kNotUtf8;
    problem->line = LineOf(file, *lexer.first_not_utf8);
    size_t start = *lexer.first_not_utf8;
    while (start > 0 && file[start - 1] != '\n') --start;
    uint64_t column = 1;
    for (size_t i = start; i < *lexer.first_not_utf8; ++i) {
      column += (static_cast<unsigned char>(file[i]) & 0xC0) != 0x80;
    }
    problem->column = column;
    return false;
  }

  // The table's entries, each from the message that names its index.
  std::vector<const Message*> active;
  for (const Message& m : messages) {
    // The header is told apart by address, so `messages` must not grow or move from here on;
    // `active` and `by_index` point into it too.
    if (!m.obsolete && &m != header) active.push_back(&m);
  }
  if (active.empty()) {
    problem->fault = PoFault::kNoMessages;
    return false;
  }
  // Each message's index, and which indexes below the count are named.
  std::vector<std::optional<uint64_t>> indexes;
  // Filled in full before any index is judged, so that the missing index found below does not
  // depend on the order of the messages.
  std::vector<bool> named(active.size(), false);
  for (const Message* m : active) {
    indexes.push_back(IndexOf(*m));
    if (indexes.back() && *indexes.back() < active.size()) named[*indexes.back()] = true;
  }
  std::vector<const Message*> by_index(active.size(), nullptr);
  for (size_t k = 0; k < active.size(); ++k) {
    const Message& m = *active[k];
    // Set ahead of the checks, so each fault in this loop already has its line; success clears the
    // problem again afterwards.
    problem->line = m.line;
    if (!indexes[k]) {
      problem->fault = m.has_context ? PoFault::kContextNotIndex : PoFault::kIndexUnknown;
      problem->detail = m.context;
      return false;
    }
    const uint64_t index = *indexes[k];
    problem->has_index = true;
    problem->index = index;
    if (index >= active.size()) {
      // As many messages as indexes below the count, and one beyond it: one
      // index below has no message.
      problem->fault = PoFault::kIndexMissing;
      // With messages 0, 1 and 3 the count is 3, index 3 is out of range, and the first unnamed
      // index is 2. One is always found: a message out of range leaves at most count - 1 to name
      // the indexes below.
      problem->index = static_cast<uint64_t>(std::find(named.begin(), named.end(), false) -
                                             named.begin());
      problem->count = active.size();
      problem->detail = std::to_string(index);
      return false;
    }
    if (by_index[index]) {
      problem->fault = PoFault::kIndexRepeated;
      problem->other_line = by_index[index]->line;
      return false;
    }
    by_index[index] = &m;
  }
  *problem = PoProblem();
  // No pointer in by_index is null here: as many messages as slots, each in range and none
  // repeated, fill every slot.
  catalog->entries.resize(by_index.size());
  for (size_t i = 0; i < by_index.size(); ++i) {
    const Message& m = *by_index[i];
    PoEntry& e = catalog->entries[i];
    // A fuzzy msgstr is not used: the entry keeps its msgid, and the pieces follow the same choice
    // so that positions refer to the text actually taken.
    e.translated = !m.msgstr.empty() && !m.fuzzy;
    e.fuzzy = m.fuzzy;
    e.line = m.line;
    e.text = e.translated ? m.msgstr : m.msgid;
    e.pieces = e.translated ? m.msgstr_pieces : m.msgid_pieces;
    if (!e.translated) {
      ++catalog->untranslated;
      if (m.fuzzy) ++catalog->fuzzy;
    }
  }
  return true;
}

void PoPosition(std::string_view file, const PoEntry& entry, size_t offset, uint64_t* line,
                uint64_t* column) {
  *line = 0;
  *column = 0;
  if (entry.pieces.empty()) return;
  // Takes the last piece that begins at or before the offset. Where an empty string shares its
  // offset with the next one, as after msgid "", this picks the later string, which holds the
  // character.
  size_t k = 0;
  while (k + 1 < entry.pieces.size() && entry.pieces[k + 1].text_offset <= offset) ++k;
  // Walk the string from its quote to the character wanted, escapes and all.
  size_t at = entry.pieces[k].file_offset + 1;
  size_t text = entry.pieces[k].text_offset;
  // `at` moves through the file as written and `text` through the decoded bytes. In "a\tb" offset
  // 2 is reached after three file bytes, at the "b". The escape lengths must match those of
  // Lexer::String, or positions after an escape would shift.
  while (text < offset && at < file.size() && file[at] != '"') {
    if (file[at] != '\\') {
      ++at;
      ++text;
      continue;
    }
    ++at;
    if (at < file.size() && file[at] == 'x') {
      ++at;
      while (at < file.size() && HexValue(file[at]) >= 0) ++at;
    } else if (at < file.size() && file[at] >= '0' && file[at] <= '7') {
      const size_t from = at;
      while (at < file.size() && at < from + 3 && file[at] >= '0' && file[at] <= '7') ++at;
    } else {
      ++at;
    }
    // Any escape stands for one decoded byte, however long it is written.
    ++text;
  }
  *line = LineOf(file, at);
  size_t start = at;
  while (start > 0 && file[start - 1] != '\n') --start;
  uint64_t c = 1;
  for (size_t i = start; i < at; ++i) c += (static_cast<unsigned char>(file[i]) & 0xC0) != 0x80;
  *column = c;
}

}  // namespace strforge
