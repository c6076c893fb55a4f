// TTblFile: the in-memory string table every conversion passes through,
// with its .tbl (binary) and .txt (text) forms.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fsutil/disk.h"
#include "fsutil/paths.h"
#include "base/exception.h"
#include "tbl/code_page.h"
#include "tbl/po_format.h"
#include "tbl/txt_checks.h"

namespace strforge {

class TTblFile;
struct PageFault;

// A per-entry progress hook: called with its context, the table and the
// index of the entry just handled. Assigned when the callback is non-null.
struct TTblHook {
  void (*Callback)(void* context, TTblFile& table, uint32_t index) = nullptr;
  void* Context = nullptr;

  bool Assigned() const { return Callback != nullptr; }
};

// The failure codes of the table, raised as its one exception.
enum TblErrorCode : uint32_t {
  kTblNoFile = 1,          // LoadTbl: no file there; LoadTxt: cannot read it
  kTblOffsetOrder = 2,     // LoadTbl: an offset not above the one before
  kTblOffsetPastEnd = 3,   // LoadTbl: an offset not below the file size
  kTblTooShort = 4,        // LoadTbl: file shorter than its offset table
  kTblCannotOpen = 5,      // LoadTbl: the file exists but cannot be read
  kTblCannotWrite = 6,     // SaveTbl: the file cannot be written
  kTblEmpty = 7,           // LoadTxt: no lines; SaveTbl: no entries
  kTblCannotWriteTxt = 8,  // SaveTxt: the file cannot be written
  kTblBeyondFormat = 9,    // SaveTbl: the entries do not fit the format
  kTblNotInCodePage = 10,  // LoadTxt, LoadPo: text its code page cannot hold, or no UTF-8
  kTblWarned = 11,         // a conversion that may not go on past its warnings
  kTblMalformedPo = 12,    // LoadPo: a PO file that is not well-formed
};

// Where an operation of the table failed. Each step is raised at one place
// and decides which fields of the failure hold something; the code it
// raises is in brackets.
enum class TblStep {
  kRaised,  // RaiseTblError called by the table's user: only the code is known

  // LoadTbl, in the order its checks run.
  kLoadTblFind,           // [1] no file at the path, or a directory
  kLoadTblOpen,           // [5] the file does not open: sys_error
  kLoadTblCountSize,      // [4] too short to hold the count: file_size
  kLoadTblReadCount,      // [5] the count did not come back: bytes_read, file_size
  kLoadTblOffsetsSize,    // [4] shorter than its offsets: file_size, count, offsets_end
  kLoadTblReadOffsets,    // [5] the offsets did not come back: bytes_read, file_size
  kLoadTblOffsetOrder,    // [2] index, offset, previous_offset
  kLoadTblOffsetPastEnd,  // [3] index, offset, file_size
  kLoadTblReadEntries,    // [5] as for the offsets; Items and Offsets as after [2]

  // SaveTbl: EncodeTbl's limits of the format, then the save.
  kSaveTblEntryStart,  // [9] entry `index` of `count` would begin at entry_start
  kSaveTblLastLength,  // [9] the last entry, `index`, is entry_length bytes long
  kSaveTblDirectory,   // [6] its directory could not be made: directory, sys_error
  kSaveTblWrite,       // [6] the file cannot be written: sys_error
  kSaveTblNoEntries,   // [7] written, but it holds only a count of 0

  // LoadTxt.
  kLoadTxtOpen,      // [1] the file does not open: sys_error
  kLoadTxtRead,      // [1] it did not come back whole: bytes_read, file_size
  kLoadTxtEmpty,     // [7] no lines: the file is empty
  kLoadTxtFirstNul,  // [7] no lines: its first byte is NUL
  kLoadTxtUtf16,     // [7] no lines: its first byte is the NUL of UTF-16 big-endian text
  kLoadTxtUtf16Text,  // [7] UTF-16 text, which 8-bit lines would cut at its NULs: utf16, bom
  // Through a code page: code_page, line, column, text_bytes.
  kLoadTxtNotInPage,  // [10] a character the page cannot hold: character
  kLoadTxtNotUtf8,    // [10] bytes that are no UTF-8
  kLoadTxtNotUtf16,   // [10] half a surrogate pair, or an odd last byte, in UTF-16 text

  // LoadPo.
  kLoadPoOpen,        // [1] the file does not open: sys_error
  kLoadPoRead,        // [1] it did not come back whole: bytes_read, file_size
  kLoadPoEmpty,       // [7] not a single message: po
  kLoadPoMalformed,   // [12] po
  kLoadPoNotInPage,   // [10] text of entry po.index that po.page cannot hold: po
  kLoadPoNotUtf8,     // [10] bytes that are no UTF-8, made by escapes: po

  // SaveTxt (the template of the PO form too).
  kSaveTxtDirectory,  // [8] its directory could not be made: directory, sys_error
  kSaveTxtWrite,      // [8] the file cannot be written: sys_error

  // Either save, refused by the table's user after the examination of its
  // destination, before a byte was written: refusal. The code is that
  // save's [8 or 6].
  kSaveRefused,

  // RaiseWarned: [11] the table's user was told `count` warnings about the
  // file at `path`, and may not write anything of it.
  kRefusedWarned,
};

// What the last failure was about, with the figures that explain it. Kept
// beside the exception so that a caller can say more than its fixed message.
// Only the fields that its step names are to be read.
struct TblFailure {
  uint32_t code = 0;
  TblStep step = TblStep::kRaised;
  std::string path;
  std::string directory = {};    // the directory that could not be made
  SysError sys_error = 0;        // the system's reason, when it gave one
  uint64_t file_size = 0;        // the file's size when it was opened
  uint64_t bytes_read = 0;       // what came back before reading stopped
  uint64_t count = 0;            // entries in the file or the table
  uint64_t offsets_end = 0;      // 2 + 2 * count: where the offsets end
  uint64_t index = 0;            // the offset or entry the step stopped at
  uint64_t offset = 0;           // offset `index`
  uint64_t previous_offset = 0;  // offset `index` - 1
  uint64_t entry_start = 0;      // where entry `index` would begin in the file
  uint64_t entry_length = 0;     // its length, decoded
  TxtUtf16 utf16 = TxtUtf16::kNone;  // the UTF-16 text found
  TxtBom bom = TxtBom::kNone;        // and the byte-order mark before it
  // Text that the code page of the .txt could not read.
  const CodePage* code_page = nullptr;
  uint64_t line = 0;                // from 1
  uint64_t column = 0;              // in characters, from 1
  char32_t character = 0;           // the character the page cannot hold
  std::string text_bytes = {};      // the file's bytes there: that character, or no UTF-8
  std::string refusal = {};          // why the table's user refused the save
  PoProblem po = {};                 // what is wrong with a PO file, and where
};

// The two forms a table is saved in.
enum class TblForm { kTxt, kTbl };

// The class of the table's exception: an Exception that also carries what
// the last failure was about, so a handler above a destroyed table can still
// explain it.
class TblException : public Exception {
 public:
  using Exception::Exception;
  TblFailure Failure;
};

class TTblFile {
 public:
  explicit TTblFile(Disk& disk = RealDisk());
  ~TTblFile();
  TTblFile(const TTblFile&) = delete;
  TTblFile& operator=(const TTblFile&) = delete;

  TTblHook OnLoadTbl;
  TTblHook OnSaveTxt;
  TTblHook OnSaveTbl;  // no operation fires it
  TTblHook OnLoadTxt;

  std::vector<std::string> Items;
  std::vector<uint16_t> Offsets;  // as LoadTbl last read them
  // What the last LoadTxt that read its file saw there that an export
  // never writes; the import's warnings tell it.
  TxtFindings Findings;
  // The code page of the .txt form, whose text is UTF-8 through it; null:
  // the .txt holds the entries' bytes as they stand.
  const CodePage* TxtCodePage = nullptr;

  // Each returns true or raises the table's exception; SaveTxt returns
  // false, touching nothing, for a table without entries.
  bool LoadTbl(const std::string& path);
  bool SaveTbl(const std::string& path);
  // LoadTbl of a path that its caller has just found to name a file, not
  // a directory: that look is not taken again, and the file is opened at
  // once (one gone meanwhile fails to open, code 5).
  bool LoadFoundTbl(const std::string& path);
  bool LoadTxt(const std::string& path);
  bool SaveTxt(const std::string& path);
  // The file at `path`, which its caller opened to look at it: the next
  // load of that path (LoadFoundTbl, LoadTxt, LoadPo) reads it instead of
  // opening the path again.
  void GiveOpened(const std::string& path, std::unique_ptr<InputFile> file);

  // The PO form (tbl/po_table.cpp). EncodePot gives the template of the
  // entries, their texts through `page`; it is saved as a .txt is. LoadPo
  // reads the entries from a PO file or template through `page`, firing
  // OnLoadTxt, and notes in PoRead how many kept their original text.
  std::string EncodePot(const CodePage& page, const PoTemplateHeader& header) const;
  bool LoadPo(const std::string& path, const CodePage& page);
  struct PoCounts {
    uint64_t untranslated = 0;
    uint64_t fuzzy = 0;
    std::vector<uint64_t> lines;  // where the message of each entry begins
  } PoRead;

  // The bytes of the saves, made before the write: SaveTxt(p) is
  // SaveTxtBytes(p, EncodeTxt()), SaveTbl(p) is SaveTblBytes(p,
  // EncodeTbl(p)). EncodeTbl raises what SaveTbl raises before it writes
  // (code 9), naming `path`. A save given the directory that could not be
  // made for `path` looks at nothing, writes nothing and fails as a save
  // that cannot open its file does, naming that directory and its reason
  // (an empty SaveTxt still only returns false).
  std::string EncodeTxt() const;
  std::string EncodeTbl(const std::string& path);
  bool SaveTxtBytes(const std::string& path, std::string_view bytes,
                    const DirectoryFailure* missing_directory = nullptr);
  bool SaveTblBytes(const std::string& path, std::string_view bytes,
                    const DirectoryFailure* missing_directory = nullptr);

  // The same saves in the two steps of fsutil/disk.h, for a caller that
  // decides between them. ExamineSave gives the handle of the destination,
  // or null for a .txt save of a table without entries (SaveTxt's false,
  // nothing looked at); it raises the save's write failure where nothing
  // can be saved there, and the directory's as above. RefuseSave raises
  // that write failure at kSaveRefused with the caller's reason. SaveThrough
  // writes the bytes and returns true, or raises as the save does.
  std::unique_ptr<SaveHandle> ExamineSave(TblForm form, const std::string& path,
                                          const DirectoryFailure* missing_directory = nullptr,
                                          PreparedSave* prepared = nullptr);
  [[noreturn]] void RefuseSave(TblForm form, const std::string& path, std::string reason);
  bool SaveThrough(TblForm form, SaveHandle& handle, std::string_view bytes);

  // The stamp of the file that the last load read, as its open file gave
  // it (InputFile::Stamp); false when the disk gave none.
  bool LoadedStamp(FileStamp* stamp) const {
    *stamp = loaded_stamp_;
    return has_loaded_stamp_;
  }

  // Stores the code in the table's exception and throws that very object.
  [[noreturn]] void RaiseTblError(uint32_t code);
  // Raises code 11 for the file at `path`, about which `warnings` warnings
  // were given, before anything of its conversion is written.
  [[noreturn]] void RaiseWarned(const std::string& path, uint64_t warnings);

  // The one exception object of this table (category 34).
  const Exception& TableException() const { return TheException(); }
  const TblFailure& LastFailure() const { return TheException().Failure; }

 private:
  // Records what failed and raises it.
  [[noreturn]] void Fail(TblFailure failure);
  [[noreturn]] void Fail(TblErrorCode code, TblStep step, TblFailure failure);
  void Fire(const TTblHook& hook, uint32_t index);
  // The bytes of a .txt file, UTF-8 (or UTF-16 after its mark), as the
  // bytes of TxtCodePage; fails with code 10 where they cannot be.
  void ReadThroughCodePage(std::string* bytes, TblFailure& failure);
  // Code 10 for what could not go through the code page.
  [[noreturn]] void FailThroughCodePage(const PageFault& fault, TblFailure& failure);
  // The file GiveOpened left for `path`, else `path` opened now.
  std::unique_ptr<InputFile> OpenSource(const std::string& path, SysError* error);
  // Keeps the stamp of the file a load has just read.
  void KeepStamp(InputFile& file) { has_loaded_stamp_ = file.Stamp(&loaded_stamp_); }
  // Made on first use: reaching it costs a throw, which a table that never
  // fails, as in a batch of thousands, need not pay.
  TblException& TheException() const;

  Disk& disk_;
  std::string opened_path_;
  std::unique_ptr<InputFile> opened_;  // GiveOpened's
  FileStamp loaded_stamp_;
  bool has_loaded_stamp_ = false;
  // The exception lives in exception storage, so every raise throws the
  // same object, and one in flight outlives the table.
  mutable std::exception_ptr exception_ptr_;
  mutable TblException* exception_ = nullptr;
};

// The fixed message of every string-table failure.
extern const char kTblExceptionMessage[];

}  // namespace strforge
