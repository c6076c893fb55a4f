#include "tbl/code_page.h"

#include <array>
#include <cstring>
#include <deque>
#include <memory>

#include "tbl/code_page_data.h"
#include "tbl/utf.h"

namespace strforge {

// What the page's data gives, in the form the conversions use: made on
// first use, once, since a run uses one page at most.
struct CodePage::Tables {
  // By character of the Basic Multilingual Plane: its byte, or its pair as
  // lead * 256 + trail; kCodePageNoBytes where the page holds none. No page
  // of the data holds a character above it.
  std::vector<uint16_t> bytes_of;
  // By byte: what it is written as where it stands alone.
  struct Unit {
    uint8_t length;
    char text[7];
  };
  std::array<Unit, 256> units;
  std::array<Unit, 256> units_keep_lf;  // the same, LF as itself
  std::array<bool, 256> lead;
  // By pair, in the rows of the data's pairs: its character's UTF-8 form,
  // or a length of kSecondSpelling or kNoPair.
  struct PairUnit {
    uint8_t length;
    char text[3];
  };
  static constexpr uint8_t kSecondSpelling = 0;  // both bytes escaped
  static constexpr uint8_t kNoPair = 0xFF;       // the lead escaped, the trail read anew
  std::vector<PairUnit> pair_units;
};

namespace {

// The characters written as the escapes of their bytes, wherever they are.
bool EscapedCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0xA0); }

size_t PutEscape(unsigned char byte, char* out) {
  char* p = out;
  *p++ = '<';
  if (byte >= 100) *p++ = static_cast<char>('0' + byte / 100);
  if (byte >= 10) *p++ = static_cast<char>('0' + byte / 10 % 10);
  *p++ = static_cast<char>('0' + byte % 10);
  *p++ = '>';
  return static_cast<size_t>(p - out);
}

// The UTF-8 form of a character of the Basic Multilingual Plane.
size_t PutUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

// Text made in a buffer of its own and appended in pieces: a unit at a time
// straight into the string would cost a length check each.
class Sink {
 public:
  explicit Sink(std::string* out) : out_(out) {}
  ~Sink() { Flush(); }
  // Room for the text of eight bytes, each written as at most 5 and copied
  // as 7.
  char* Room() {
    if (used_ > sizeof buffer_ - 64) Flush();
    return buffer_ + used_;
  }
  void Advance(size_t n) { used_ += n; }
  void Append(const char* p, size_t n) {
    if (n > sizeof buffer_ - used_) {
      Flush();
      if (n > sizeof buffer_ / 2) {
        out_->append(p, n);
        return;
      }
    }
    std::memcpy(buffer_ + used_, p, n);
    used_ += n;
  }

 private:
  void Flush() {
    out_->append(buffer_, used_);
    used_ = 0;
  }
  std::string* out_;
  char buffer_[2048];
  size_t used_ = 0;
};

// How many of the bytes at [p, end) are printable ASCII (32 to 126), which
// every page reads as itself, looked at eight at a time.
size_t PlainAscii(const unsigned char* p, const unsigned char* end) {
  const unsigned char* start = p;
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    // High bit set, below 32, or 127 (which plus one sets the high bit).
    const uint64_t bad = (w | (w - 32 * kOnes) | (w + kOnes)) & kHighs;
    if (bad != 0) break;
    p += 8;
  }
  while (p < end && *p >= 32 && *p < 127) ++p;
  return static_cast<size_t>(p - start);
}

// The UTF-8 page: the entry's bytes are already its text.
void AppendUtf8Text(std::string_view entry, Sink& sink, const PageTextOptions& options) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(entry.data());
  const auto* end = bytes + entry.size();
  size_t at = 0;
  while (at < entry.size()) {
    const size_t plain = PlainAscii(bytes + at, end);
    if (plain > 0) {
      sink.Append(entry.data() + at, plain);
      at += plain;
      if (at == entry.size()) break;
    }
    size_t length = 0;
    const char32_t c = NextUtf8(entry, at, &length);
    const bool mark = c == 0xFEFF && at == 0 && options.text_start;
    const bool escaped =
        c == kNoCharacter || mark || (EscapedCharacter(c) && !(c == '\n' && !options.escape_lf));
    char* room = sink.Room();
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(entry[at + i]);
      if (escaped) {
        n += PutEscape(byte, room + n);
      } else {
        room[n++] = static_cast<char>(byte);
      }
    }
    sink.Advance(n);
    at += length;
  }
}

struct NamedPage {
  unsigned number;
  const char* name;
};

// The pages in the order they are listed, with the names the tool shows.
constexpr NamedPage kPages[] = {
    {874, "windows-874"},   {1250, "windows-1250"}, {1251, "windows-1251"}, {1252, "windows-1252"},
    {1253, "windows-1253"}, {1254, "windows-1254"}, {1255, "windows-1255"}, {1256, "windows-1256"},
    {1257, "windows-1257"}, {1258, "windows-1258"}, {437, "ibm437"},        {737, "ibm737"},
    {775, "ibm775"},        {850, "ibm850"},        {852, "ibm852"},        {855, "ibm855"},
    {857, "ibm857"},        {860, "ibm860"},        {861, "ibm861"},        {862, "ibm862"},
    {863, "ibm863"},        {864, "ibm864"},        {865, "ibm865"},        {866, "ibm866"},
    {869, "ibm869"},        {28591, "iso-8859-1"},  {28592, "iso-8859-2"},  {28593, "iso-8859-3"},
    {28594, "iso-8859-4"},  {28595, "iso-8859-5"},  {28596, "iso-8859-6"},  {28597, "iso-8859-7"},
    {28598, "iso-8859-8"},  {28599, "iso-8859-9"},  {28600, "iso-8859-10"}, {28601, "iso-8859-11"},
    {28603, "iso-8859-13"}, {28604, "iso-8859-14"}, {28605, "iso-8859-15"}, {28606, "iso-8859-16"},
    {20866, "koi8-r"},      {21866, "koi8-u"},      {932, "shift_jis"},     {936, "gbk"},
    {949, "uhc"},           {950, "big5"},          {65001, "utf-8"},
};

bool IsDosPage(unsigned number) { return number >= 437 && number <= 869; }

// Names beyond the number, "cpN" and the name shown, folded as Fold does.
struct Alias {
  const char* name;
  unsigned number;
};
constexpr Alias kAliases[] = {
    {"latin1", 28591}, {"l1", 28591},    {"latin2", 28592},   {"l2", 28592},
    {"latin3", 28593}, {"l3", 28593},    {"latin4", 28594},   {"l4", 28594},
    {"latin5", 28599}, {"l5", 28599},    {"latin6", 28600},   {"l6", 28600},
    {"latin7", 28603}, {"l7", 28603},    {"latin8", 28604},   {"l8", 28604},
    {"latin9", 28605}, {"l9", 28605},    {"latin10", 28606},  {"l10", 28606},
    {"sjis", 932},     {"mskanji", 932}, {"windows31j", 932}, {"ms932", 932},
    {"gb2312", 936},   {"ms936", 936},   {"ms949", 949},      {"ks_c_5601-1987", 949},
    {"euckr", 949},    {"ms950", 950},   {"utf8", 65001},
};

// Letters to lower case, and "-", "_", "." and blanks left out, so that
// "ISO_8859-1", "iso8859-1" and "iso-8859-1" are one name.
std::string Fold(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c == '-' || c == '_' || c == '.' || c == ' ') continue;
    folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  return folded;
}

}  // namespace

CodePage::CodePage(unsigned number, const char* name, const CodePageData* data)
    : number_(number), name_(name), data_(data) {}

CodePage::~CodePage() = default;

const CodePage::Tables& CodePage::Built() const {
  std::call_once(built_, [this] {
    auto tables = std::make_unique<Tables>();
    tables->bytes_of.assign(0x10000, kCodePageNoBytes);
    // The first spelling in byte order, then the exceptions.
    for (int b = 255; b >= 0; --b) {
      const uint16_t c = data_->chars[b];
      tables->lead[b] = c == kCodePageLead;
      if (c != kCodePageLead && c != kCodePageNoChar) tables->bytes_of[c] = uint16_t(b);
    }
    if (data_->rows) {
      for (int lead = 255; lead >= 0; --lead) {
        if (data_->rows[lead] == 0xFF) continue;
        const uint16_t* row = data_->pairs + 256 * data_->rows[lead];
        for (int trail = 255; trail >= 0; --trail) {
          const uint16_t c = row[trail];
          if (c == kCodePageNoChar) continue;
          const uint16_t had = tables->bytes_of[c];
          // A single byte comes first in byte order.
          if (had == kCodePageNoBytes || had > 0xFF)
            tables->bytes_of[c] = uint16_t(lead << 8 | trail);
        }
      }
    }
    for (size_t i = 0; i < data_->spelling_count; ++i) {
      tables->bytes_of[data_->spellings[i].code] = data_->spellings[i].bytes;
    }
    for (int b = 0; b < 256; ++b) {
      const uint16_t c = data_->chars[b];
      Tables::Unit& unit = tables->units[b];
      const bool shown = c != kCodePageLead && c != kCodePageNoChar && !EscapedCharacter(c) &&
                         tables->bytes_of[c] == b;
      unit.length = static_cast<uint8_t>(
          shown ? PutUtf8(c, unit.text) : PutEscape(static_cast<unsigned char>(b), unit.text));
    }
    tables->units_keep_lf = tables->units;
    tables->units_keep_lf['\n'] = {1, "\n"};
    if (data_->rows) {
      size_t rows = 0;
      for (int b = 0; b < 256; ++b) rows += data_->rows[b] != 0xFF;
      tables->pair_units.resize(256 * rows);
      for (int b = 0; b < 256; ++b) {
        if (data_->rows[b] == 0xFF) continue;
        for (int t = 0; t < 256; ++t) {
          const size_t at = 256 * size_t{data_->rows[b]} + t;
          const uint16_t c = data_->pairs[at];
          Tables::PairUnit& unit = tables->pair_units[at];
          if (c == kCodePageNoChar) {
            unit.length = Tables::kNoPair;
          } else if (tables->bytes_of[c] != (b << 8 | t)) {
            unit.length = Tables::kSecondSpelling;
          } else {
            char text[4];
            unit.length = static_cast<uint8_t>(PutUtf8(c, text));
            std::memcpy(unit.text, text, sizeof unit.text);
          }
        }
      }
    }
    tables_ = std::move(tables);
  });
  return *tables_;
}

char32_t CodePage::CharacterAt(std::string_view bytes, size_t* length) const {
  if (!data_) {
    const char32_t c = NextUtf8(bytes, 0, length);
    if (c == kNoCharacter) *length = 1;
    return c;
  }
  *length = 1;
  const auto b = static_cast<unsigned char>(bytes[0]);
  const uint16_t c = data_->chars[b];
  if (c == kCodePageNoChar) return kNoCharacter;
  if (c != kCodePageLead) return c;
  if (bytes.size() < 2) return kNoCharacter;
  const uint16_t pair = data_->pairs[256 * data_->rows[b] + static_cast<unsigned char>(bytes[1])];
  if (pair == kCodePageNoChar) return kNoCharacter;
  *length = 2;
  return pair;
}

bool CodePage::AppendBytes(char32_t c, std::string* out) const {
  if (!data_) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    AppendUtf8(c, out);
    return true;
  }
  if (c > 0xFFFF) return false;
  const uint16_t bytes = Built().bytes_of[c];
  if (bytes == kCodePageNoBytes) return false;
  if (bytes > 0xFF) out->push_back(static_cast<char>(bytes >> 8));
  out->push_back(static_cast<char>(bytes & 0xFF));
  return true;
}

void AppendPageText(const CodePage& page, std::string_view entry, std::string* out,
                    const PageTextOptions& options) {
  Sink sink(out);
  if (page.IsUtf8()) {
    AppendUtf8Text(entry, sink, options);
    return;
  }
  const CodePage::Tables& tables = page.Built();
  const CodePageData& data = *page.data_;
  const auto& units = options.escape_lf ? tables.units : tables.units_keep_lf;
  const bool double_byte = data.rows != nullptr;
  const auto* p = reinterpret_cast<const unsigned char*>(entry.data());
  const auto* end = p + entry.size();
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  while (p < end) {
    // Eight bytes at a time: as they stand where all are printable ASCII
    // (high bit set, below 32, or 127 plus one sets a high bit), else a
    // unit each where none can begin a pair.
    if (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, sizeof w);
      if (((w | (w - 32 * kOnes) | (w + kOnes)) & kHighs) == 0) {
        std::memcpy(sink.Room(), p, sizeof w);
        sink.Advance(sizeof w);
        p += sizeof w;
        continue;
      }
      if (!double_byte || (w & kHighs) == 0) {
        char* room = sink.Room();
        size_t n = 0;
        for (int i = 0; i < 8; ++i) {
          const CodePage::Tables::Unit& unit = units[p[i]];
          std::memcpy(room + n, unit.text, sizeof unit.text);
          n += unit.length;
        }
        sink.Advance(n);
        p += 8;
        continue;
      }
    }
    const unsigned char b = *p;
    if (tables.lead[b] && end - p >= 2) {
      const unsigned char t = p[1];
      const CodePage::Tables::PairUnit& unit = tables.pair_units[256 * data.rows[b] + t];
      if (unit.length != CodePage::Tables::kNoPair) {
        char* room = sink.Room();
        if (unit.length == CodePage::Tables::kSecondSpelling) {
          // A second spelling is one character too: both its bytes escaped.
          const size_t n = PutEscape(b, room);
          sink.Advance(n + PutEscape(t, room + n));
        } else {
          std::memcpy(room, unit.text, sizeof unit.text);
          sink.Advance(unit.length);
        }
        p += 2;
        continue;
      }
    }
    const CodePage::Tables::Unit& unit = units[b];
    std::memcpy(sink.Room(), unit.text, sizeof unit.text);
    sink.Advance(unit.length);
    ++p;
  }
}

bool AppendPageBytes(const CodePage& page, std::string_view text, std::string* out,
                     PageTextError* error) {
  // No character takes fewer bytes in the page than in UTF-8, so the text's
  // length is room enough.
  const size_t start = out->size();
  out->resize(start + text.size());
  char* const first = out->data() + start;
  char* o = first;
  const uint16_t* bytes_of = page.IsUtf8() ? nullptr : page.Built().bytes_of.data();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t at = 0;
  auto stop = [&](PageTextError::Kind kind, size_t length, char32_t c) {
    error->kind = kind;
    error->offset = at;
    error->length = length;
    error->character = c;
    out->resize(start + static_cast<size_t>(o - first));
    return false;
  };
  while (at < n) {
    // Every page reads ASCII as itself: eight bytes at a time.
    while (p[at] < 0x80 && at + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + at, sizeof w);
      if (w & 0x8080808080808080) break;
      std::memcpy(o, p + at, sizeof w);
      o += 8;
      at += 8;
    }
    while (at < n && p[at] < 0x80) *o++ = static_cast<char>(p[at++]);
    if (at == n) break;
    // The forms of two and three bytes inline; the rest, and what is no
    // UTF-8, by NextUtf8.
    size_t length = 0;
    char32_t c = kNoCharacter;
    const unsigned b0 = p[at];
    if (b0 >= 0xC2 && b0 <= 0xDF && at + 1 < n && (p[at + 1] & 0xC0) == 0x80) {
      c = (b0 & 0x1F) << 6 | (p[at + 1] & 0x3F);
      length = 2;
    } else if (b0 >= 0xE1 && b0 <= 0xEC && at + 2 < n && (p[at + 1] & 0xC0) == 0x80 &&
               (p[at + 2] & 0xC0) == 0x80) {
      c = (b0 & 0x0F) << 12 | (p[at + 1] & 0x3F) << 6 | (p[at + 2] & 0x3F);
      length = 3;
    } else {
      c = NextUtf8(text, at, &length);
      if (c == kNoCharacter) return stop(PageTextError::Kind::kNotUtf8, length, 0);
    }
    if (!bytes_of) {
      std::memcpy(o, p + at, length);
      o += length;
    } else {
      const uint16_t bytes = c <= 0xFFFF ? bytes_of[c] : kCodePageNoBytes;
      if (bytes == kCodePageNoBytes) return stop(PageTextError::Kind::kNotInPage, length, c);
      if (bytes > 0xFF) *o++ = static_cast<char>(bytes >> 8);
      *o++ = static_cast<char>(bytes & 0xFF);
    }
    at += length;
  }
  out->resize(start + static_cast<size_t>(o - first));
  return true;
}

TextPosition PositionInText(std::string_view text, size_t offset, bool lf_ends_lines) {
  TextPosition position;
  size_t line_start = 0;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    const char c = text[i];
    const bool ends = lf_ends_lines ? c == '\n' : c == '\r';
    if (!ends) continue;
    ++position.line;
    line_start = i + 1;
    if (!lf_ends_lines && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      line_start = i + 1;
    }
  }
  // Characters are counted by their first bytes: every byte but the
  // continuation bytes (10xxxxxx) of UTF-8.
  for (size_t i = line_start; i < offset && i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++position.column;
  }
  return position;
}

const std::vector<const CodePage*>& AllCodePages() {
  // The pages stand where they were made: a deque never moves them.
  static const std::deque<CodePage> pages = [] {
    std::deque<CodePage> all;
    for (const NamedPage& named : kPages) {
      const CodePageData* data = nullptr;
      for (size_t i = 0; i < kCodePageDataCount; ++i) {
        if (kCodePageData[i].number == named.number) data = &kCodePageData[i];
      }
      all.emplace_back(named.number, named.name, data);
    }
    return all;
  }();
  static const std::vector<const CodePage*> listed = [] {
    std::vector<const CodePage*> all;
    for (const CodePage& page : pages) all.push_back(&page);
    return all;
  }();
  return listed;
}

const CodePage* CodePageByNumber(unsigned number) {
  for (const CodePage* page : AllCodePages()) {
    if (page->Number() == number) return page;
  }
  return nullptr;
}

const CodePage* FindCodePage(std::string_view name) {
  const std::string folded = Fold(name);
  if (folded.empty()) return nullptr;
  for (const CodePage* page : AllCodePages()) {
    const std::string number = std::to_string(page->Number());
    // "ibmN" for the DOS pages, "windowsN" for Windows' own.
    const std::string family = IsDosPage(page->Number()) ? "ibm"
                               : page->Number() < 2000   ? "windows"
                                                         : "-";
    if (folded == number || folded == "cp" + number || folded == family + number ||
        folded == Fold(page->Name())) {
      return page;
    }
  }
  for (const Alias& alias : kAliases) {
    if (folded == Fold(alias.name)) return CodePageByNumber(alias.number);
  }
  return nullptr;
}

std::string CodePageNamesInShort() {
  return "874 and 1250 to 1258 (also as cpN or windows-N); 437, 737, 775, 850, 852, 855, 857, "
         "860 to 866 and 869 (also as cpN or ibmN); iso-8859-1 to iso-8859-16 but -12 (also "
         "latin1 to latin10, or 28591 to 28606); koi8-r (20866) and koi8-u (21866); 932 "
         "(shift_jis), 936 (gbk), 949 (uhc), 950 (big5); utf-8 (65001)";
}

}  // namespace strforge
