// The .txt form through a code page: the file is UTF-8 (or UTF-16 after
// its byte-order mark), and each character stands for its byte or bytes in
// the page; the escapes then decode as ever.
#include <cstring>

#include "tbl/code_page.h"
#include "tbl/tbl_file.h"
#include "tbl/txt_page_pieces.h"
#include "tbl/utf.h"

namespace strforge {
namespace {

// Where the text ends, as the cut into lines finds it: at a NUL where a
// line would begin, or at the end.
size_t TextEnd(std::string_view text, bool lf_ends_lines) {
  for (size_t at = text.find('\0'); at != std::string_view::npos; at = text.find('\0', at + 1)) {
    if (at == 0) return 0;
    const char before = text[at - 1];
    if (lf_ends_lines ? before == '\n'
                      : before == '\r' || (before == '\n' && at >= 2 && text[at - 2] == '\r')) {
      return at;
    }
  }
  return text.size();
}

// Lines end at LF in a text with LF bytes and not a single CR.
bool LfEndsLines(std::string_view text) {
  return text.find('\r') == std::string_view::npos && text.find('\n') != std::string_view::npos;
}

}  // namespace

void TTblFile::ReadThroughCodePage(std::string* bytes, TblFailure& failure) {
  const CodePage& page = *TxtCodePage;
  failure.code_page = &page;
  TxtFindings marks;
  CheckEncoding(*bytes, bytes->size(), &marks);
  // UTF-16 without a mark is not read as text here: the load refuses it.
  if (marks.utf16 != TxtUtf16::kNone && marks.bom == TxtBom::kNone) return;
  std::string converted;
  std::string_view text(*bytes);
  if (marks.bom == TxtBom::kUtf8) {
    text.remove_prefix(3);
  } else if (marks.bom == TxtBom::kUtf16Little || marks.bom == TxtBom::kUtf16Big) {
    size_t bad_unit = 0;
    if (!Utf16ToUtf8(text.substr(2), marks.bom == TxtBom::kUtf16Big, &converted, &bad_unit)) {
      const TextPosition at = PositionInText(converted, converted.size(), LfEndsLines(converted));
      failure.line = at.line;
      failure.column = at.column;
      failure.text_bytes = std::string(text.substr(2 + 2 * bad_unit, 2));
      Fail(kTblNotInCodePage, TblStep::kLoadTxtNotUtf16, failure);
    }
    text = converted;
  }
  std::string out;
  PageTextError error;
  if (!AppendPageBytes(page, text, &out, &error)) {
    const bool lf_ends = LfEndsLines(text);
    const size_t end = TextEnd(text, lf_ends);
    if (error.offset < end) {
      FailThroughCodePage({.error = error,
                           .bytes = std::string(text.substr(error.offset, error.length)),
                           .at = PositionInText(text, error.offset, lf_ends)},
                          failure);
    }
    // What stops it lies past the end of the text, which is never read.
    out.clear();
    if (!AppendPageBytes(page, text.substr(0, end), &out, &error)) return;  // cannot be
    out.append(text.substr(end));
  }
  *bytes = std::move(out);
}

void TTblFile::FailThroughCodePage(const PageFault& fault, TblFailure& failure) {
  failure.line = fault.at.line;
  failure.column = fault.at.column;
  failure.character = fault.error.character;
  failure.text_bytes = fault.bytes;
  Fail(kTblNotInCodePage,
       fault.error.kind == PageTextError::Kind::kNotInPage ? TblStep::kLoadTxtNotInPage
                                                           : TblStep::kLoadTxtNotUtf8,
       failure);
}

}  // namespace strforge
