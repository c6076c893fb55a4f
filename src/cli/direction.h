// The two directions of a conversion, export (.tbl to .txt) and import (.txt to
// .tbl): what each reads, writes and reports, the order of its steps, and
// the name a batch gives to what it writes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tbl/tbl_file.h"

namespace strforge {

// A path in one role. The file a conversion reads and the file it writes
// are different types, so that the two cannot change places unseen.
template <typename Role>
class RolePath {
 public:
  explicit RolePath(std::string path) : path_(std::move(path)) {}
  const std::string& str() const { return path_; }

 private:
  std::string path_;
};
using SourcePath = RolePath<struct SourceRole>;
using DestinationPath = RolePath<struct DestinationRole>;

// The two files of one conversion.
struct FilePair {
  SourcePath source;
  DestinationPath destination;
};

// The steps of every conversion.
enum class Step {
  kExamine,       // whether there is a file to read
  kLoad,          // the table, from the source
  kCheck,         // what a round trip would change, as warning lines
  kEncode,        // the bytes the save writes
  kWarn,          // the warning lines, on standard error
  kReportLoaded,  // the line after the load
  kSave,          // the destination made to hold the bytes
  kReportSaved,   // the line after the save; stays the last
};
constexpr size_t kStepCount = static_cast<size_t>(Step::kReportSaved) + 1;

// The steps that read the source and work on the conversion's own table,
// writing nothing and printing nothing: any thread may run them early. The
// others run in order, on the thread that saves.
constexpr bool RunsEarly(Step step) {
  switch (step) {
    case Step::kExamine:
    case Step::kLoad:
    case Step::kCheck:
    case Step::kEncode:
      return true;
    case Step::kWarn:
    case Step::kReportLoaded:
    case Step::kSave:
    case Step::kReportSaved:
      return false;
  }
  return false;
}

// Every step once, in the order they run.
using StepOrder = std::array<Step, kStepCount>;

struct Direction {
  StepOrder steps;
  // The code page of the .txt side; null: its bytes as they stand.
  const CodePage* code_page = nullptr;

  // What the steps do in this direction. Each either returns or raises the table's
  // exception.
  // The load, of a source that the examination has found.
  void (*load)(TTblFile& table, const SourcePath& source);
  std::vector<std::string> (*check)(std::string_view source, const TTblFile& table);
  std::string (*encode)(TTblFile& table, const FilePair& files);
  // The form the destination is saved in (TTblFile::ExamineSave).
  TblForm saves;
  std::string (*loaded_line)(const FilePair& files);
  std::string (*saved_line)(const FilePair& files, bool saved);
  // With /check, which saves nothing: whether the save would write a file
  // (an export of a table without entries writes none), and the line in
  // place of the saved line, with the size of what would be written.
  bool (*writes)(const TTblFile& table);
  std::string (*checked_line)(const FilePair& files, bool writes, uint64_t bytes);

  // The file a batch writes for the one it found at `rel` below the
  // directory it searched, under the destination directory `dir`.
  DestinationPath (*batch_destination)(const DestinationPath& dir, std::string_view rel);
  // A warning line about a file that a batch found, before it is
  // converted, when its names suggest it was not meant; empty when not.
  std::string (*batch_warning)(const FilePair& files);
  // A line of information about the table just loaded, after its warnings
  // and not counted with them; null, or empty, for none.
  std::string (*note)(const TTblFile& table) = nullptr;
};

// .tbl to .txt: "a.tbl" is written as "a.tbl.txt" in a batch.
extern const Direction kExport;
// .txt to .tbl: "a.tbl.txt" is written as "a.tbl" in a batch, "a.txt" as
// "a", and any other name as it is.
extern const Direction kImport;

// The PO form (cli/po_direction.cpp), through the direction's code page:
// .tbl to a PO template, "a.tbl" written as "a.tbl.pot" in a batch; and a
// PO file or template to .tbl, "a.tbl.po" and "a.tbl.pot" written as
// "a.tbl".
extern const Direction kExportPo;
extern const Direction kImportPo;

// Puts the paths, left to right, in place of the "%s" markers of a report
// template; nothing else is interpreted, and a "%" in a path stays as is.
std::string FormatReport(std::string_view report, const std::vector<std::string_view>& paths);

// Removes one trailing copy of `suffix` (compared byte for byte) from path.
void StripSuffix(std::string& path, const std::string& suffix);

}  // namespace strforge
