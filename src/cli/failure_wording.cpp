/*
 * Turns the record of a failed conversion into one line of English and writes it to standard
 * error, above the failure report. The step held in the record picks the sentence, and small
 * helpers word the parts that several steps share. The path goes in front and the failure's code
 * behind, so a sentence here names neither. The functions that write swallow whatever is thrown,
 * because the report must still follow. The refusal sentences at the end are built before a
 * failure exists and travel inside it.
 */
#include "cli/failure_wording.h"

#include "cli/diagnostics.h"
#include "cli/po_problem.h"
#include "cli/wording.h"
#include "fsutil/disk.h"

namespace strforge {
namespace {

// What could not be done, then the system's reason when it gave one.
std::string WithReason(std::string what, const TblFailure& failure, std::string_view reason) {
  // Text and number are added independently: error 5 without a text gives "cannot write the file
  // (system error 5)", and with the text "Access denied" it gives "cannot write the file: Access
  // denied (system error 5)".
  const std::string said = OneLine(reason);
  if (!said.empty()) what += ": " + said;
  if (failure.sys_error != 0) what += " (system error " + std::to_string(failure.sys_error) + ")";
  return what;
}

// A read that came back shorter than the file's size at its open; a
// source without a size (a pipe, a device) has as many as came.
std::string ReadStopped(const TblFailure& failure) {
  // With 10 bytes read of 25 the line says "10 of its 25 bytes". With 10 read and a size of 0 it
  // says only "after 10 bytes", since "10 of its 0" would make no sense.
  if (failure.bytes_read >= failure.file_size) {
    return "reading stopped after " + Count(failure.bytes_read, "byte", "bytes");
  }
  return "reading stopped after " + Grouped(failure.bytes_read) + " of its " +
         Count(failure.file_size, "byte", "bytes");
}

// Text that 8-bit lines would cut at the NUL of its first letter.
std::string Utf16Text(const TblFailure& f) {
  const bool little = f.utf16 == TxtUtf16::kLittle;
  const std::string seen =
      f.bom == TxtBom::kNone
          ? std::string()
          : std::string("it begins with the byte-order mark ") +
                (f.bom == TxtBom::kUtf16Little ? "FF FE" : "FE FF") + " and ";
  return std::string("the text file is UTF-16 ") + (little ? "little" : "big") +
         "-endian text (" + seen +
         "line 1 has a NUL in every other byte), and the tool reads 8-bit bytes as they "
         "stand, so nothing was imported; save the file in the game's 8-bit code page, as it "
         "was exported";
}

// "line 3, column 17: " for a place in a text file read through a code page.
std::string TextPlace(const TblFailure& f) {
  return "line " + Grouped(f.line) + ", column " + Grouped(f.column) + ": ";
}

// "code page 1252 (windows-1252)".
std::string PageName(const TblFailure& f) { return CodePageName(f.code_page); }

std::string NotInPage(const TblFailure& f) {
  return TextPlace(f) + NotInCodePage(f.character, f.text_bytes, f.code_page);
}

// No default: a step added to the table does not compile until it is worded.
std::string Reason(const TblFailure& f, std::string_view reason) {
  // Only the cases that go through WithReason show the system's reason; the others word the
  // failure from the record's own fields.
  switch (f.step) {
    case TblStep::kRaised:
      return "the table's user raised this failure";
    case TblStep::kLoadTblFind:
      return "there is no file by that name to load, or it is a directory";
    case TblStep::kLoadTblOpen:
      return WithReason("cannot open the file for reading", f, reason);
    // The count takes 2 bytes, so only sizes 0 and 1 belong to this step: any size but 0 is worded
    // as 1 byte.
    case TblStep::kLoadTblCountSize:
      return std::string(f.file_size == 0 ? "the file is empty" : "the file is 1 byte long") +
             ", too short to hold the count of entries (2 bytes); the file is damaged";
    case TblStep::kLoadTblOffsetsSize:
      return "the file is " + Grouped(f.file_size) + " bytes long, shorter than the " +
             Grouped(f.offsets_end) + " bytes that its count (" +
             Count(f.count, "entry", "entries") + ") and offsets take; the file is damaged";
    case TblStep::kLoadTblReadCount:
    case TblStep::kLoadTblReadOffsets:
    case TblStep::kLoadTblReadEntries:
    case TblStep::kLoadTxtRead:
    case TblStep::kLoadPoRead:
      return WithReason(ReadStopped(f), f, reason);
    // The index must be at least 1, because the offset before it is named too: "offset 2 (10) is
    // not greater than offset 1 (12)". Equal offsets fit the wording as well.
    case TblStep::kLoadTblOffsetOrder:
      return "offset " + Grouped(f.index) + " (" + Grouped(f.offset) +
             ") is not greater than offset " + Grouped(f.index - 1) + " (" +
             Grouped(f.previous_offset) + "); the file is damaged";
    case TblStep::kLoadTblOffsetPastEnd:
      return "offset " + Grouped(f.index) + " (" + Grouped(f.offset) +
             ") is not smaller than the file size (" + Grouped(f.file_size) +
             "); the file is damaged";
    // Byte 65,536 is the first start that does not fit in 16 bits.
    case TblStep::kSaveTblEntryStart:
      return EntryName(f.index) + " of " + Grouped(f.count) + " would begin at byte " +
             Grouped(f.entry_start) +
             ", past byte 65,535, the last that a 16-bit offset can name; nothing was written";
    case TblStep::kSaveTblLastLength:
      return EntryName(f.index) + ", the last, is " + Grouped(f.entry_length) +
             " bytes long, more than the 65,535 that the format holds in its last entry; "
             "nothing was written";
    // The directory is named here because the line begins with the failure's path, which need not
    // be the directory that could not be made.
    case TblStep::kSaveTblDirectory:
    case TblStep::kSaveTxtDirectory:
      return WithReason("cannot create the directory " + PrintablePath(f.directory), f, reason);
    case TblStep::kSaveTblWrite:
      return WithReason("cannot write the file", f, reason);
    case TblStep::kSaveTblNoEntries:
      return "the table has no entries; the file holds only a count of 0";
    case TblStep::kLoadTxtOpen:
      return WithReason("cannot open the text file for reading", f, reason);
    case TblStep::kLoadPoOpen:
      return WithReason("cannot open the PO file for reading", f, reason);
    case TblStep::kLoadPoEmpty:
    case TblStep::kLoadPoMalformed:
    case TblStep::kLoadPoNotInPage:
    case TblStep::kLoadPoNotUtf8:
      return PoProblemText(f.po);
    case TblStep::kLoadTxtEmpty:
      return "the text file is empty; there is nothing to import";
    case TblStep::kLoadTxtFirstNul:
      return "the text file begins with a NUL byte, so it holds no lines; there is nothing to "
             "import";
    // In big-endian UTF-16 the letter "A" is 00 41, so the text starts with a NUL. Little-endian
    // text has 41 00 and does not start with one; Utf16Text words that order too.
    case TblStep::kLoadTxtUtf16:
      return "the text file begins with a NUL byte, so it holds no lines: it looks like UTF-16 "
             "big-endian text (a NUL in every other byte), and the tool reads 8-bit bytes as "
             "they stand; save the file in the game's 8-bit code page, as it was exported";
    case TblStep::kLoadTxtUtf16Text:
      return Utf16Text(f);
    case TblStep::kLoadTxtNotInPage:
      return NotInPage(f);
    case TblStep::kLoadTxtNotUtf8:
      return TextPlace(f) + (f.text_bytes.size() == 1 ? "the byte " : "the bytes ") +
             HexBytes(f.text_bytes) + (f.text_bytes.size() == 1 ? " is" : " are") +
             " not UTF-8, which the text file must be to be read through " + PageName(f) +
             ", so nothing was imported; save the file as UTF-8, or import it without /cp: "
             "if it holds the game's 8-bit bytes as they stand";
    // One sentence serves both faults, and the bytes shown tell them apart: half of a surrogate
    // pair is two bytes, a leftover at the end is one.
    case TblStep::kLoadTxtNotUtf16:
      return TextPlace(f) + "the UTF-16 text holds " + HexBytes(f.text_bytes) +
             ", half of a surrogate pair without its other half, or one byte at its end, so "
             "nothing was imported; save the file again as UTF-8";
    case TblStep::kSaveTxtWrite:
      return WithReason("cannot write the text file", f, reason);
    // Here `count` holds warnings, while the steps about offsets and entry starts use it for
    // entries.
    case TblStep::kRefusedWarned:
      return Count(f.count, "warning", "warnings") +
             " about this file above, and /strict fails a file that gets a warning; nothing "
             "was written";
    // The sentence was made by whoever refused the save, so it passes through unchanged.
    case TblStep::kSaveRefused:
      return f.refusal;
  }
  return "failed at a step this tool does not know";  // no failure holds one
}

}  // namespace

// A system error and the failure's code are separate numbers and can both appear: "a.tbl: cannot
// write the file (system error 5) (code 7)".
std::string FailureLine(const TblFailure& failure, std::string_view reason) {
  return PrintablePath(failure.path) + ": " + Reason(failure, reason) + " (code " +
         std::to_string(failure.code) + ")";
}

// There is no code at the end, since exhausted memory comes without a table failure to take one
// from.
std::string OutOfMemoryLine(std::string_view path) {
  return PrintablePath(path) + ": there is not enough memory to convert this file";
}

void DiagnoseOutOfMemory(std::string_view path) noexcept {
  // Building the line needs memory itself and may throw again; leaving a noexcept function that
  // way would end the process before the report.
  try {
    WriteDiagnostic(OutOfMemoryLine(path));
  } catch (...) {
    // Not even for the line, or standard output failed: the report follows.
  }
}

void DiagnoseFailure(const TblFailure& failure) noexcept {
  try {
    // An error number of 0 means the system gave no error, so no text is looked up and WithReason
    // adds nothing.
    const std::string reason =
        failure.sys_error != 0 ? RealDisk().ErrorText(failure.sys_error) : std::string();
    // Standard output was flushed by the report, or is what failed.
    WriteDiagnosticAlone(FailureLine(failure, reason));
  } catch (...) {
    // Out of memory: the report itself still follows.
  }
}

// Only the source is named, as the path at the head of the line already stands for the
// destination.
std::string SaveOverSourceRefusal(std::string_view source) {
  return "the destination is the source file itself (\"" + PrintablePath(source) +
         "\"), which the save would destroy; nothing was written";
}

// Both sources are named, so that the user can see which two files compete for one destination.
std::string WrittenBeforeRefusal(std::string_view earlier_source, std::string_view source) {
  return "this run has already written this file, converted from \"" +
         PrintablePath(earlier_source) + "\"; converting \"" + PrintablePath(source) +
         "\" over it would lose that, so nothing was written";
}

}  // namespace strforge
