// One conversion, as one road of steps (see cli/direction.h) that the
// single-file drivers and the batch both take: one load and one save on a
// table of its own, with a report line after each.
//
// The steps that only read may run ahead, on another thread, before the
// conversion's turn; in its turn, whatever was not done ahead, or no longer
// holds, runs on the calling thread in the road's order. Who ran a step
// changes nothing that is printed or written.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/direction.h"
#include "cli/warnings.h"
#include "fsutil/disk.h"
#include "tbl/tbl_file.h"

namespace strforge {

// Where a conversion tells what it did.
class Reporter {
 public:
  virtual ~Reporter() = default;
  // A report line, for standard output.
  virtual void Line(std::string_view line) = 0;
  // A warning line about `path` (its "PATH: warning: " head included), for
  // standard error, counted for the line that ends the run.
  virtual void Warning(std::string_view path, std::string_view warning, WarningAbout about) = 0;
};

// Report lines through the process's console, warnings as diagnostics.
Reporter& StdReporter();

class Conversion {
 public:
  Conversion(Disk& disk, const Direction& direction, FilePair files);
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  const FilePair& files() const { return files_; }

  // Runs the steps that may run ahead, on any thread, before the turn.
  // False when the source is no plain regular file: what is read of it
  // could not be confirmed in the turn (and reading a FIFO would take its
  // bytes), so all is left to the turn. A failing step raises, and the
  // turn then does it again in its place. Where every step ran, the save
  // is prepared too, if the disk can (Disk::PrepareSave).
  bool PrepareAhead();

  // The conversion in its turn: every step not done ahead, in order, on
  // this thread. Raises what a step raises. Given the directory that could
  // not be made for the destination, the save fails with it.
  void Run(Reporter& reporter, const DirectoryFailure* missing_directory = nullptr);

 private:
  // Runs one step, ahead of the turn when `reporter` is null; false when
  // the road ends there.
  bool Do(Step step, Reporter* reporter);
  // Whether what was done ahead still holds: the source is the file it
  // was then, and no save of this disk has replaced or overwritten it.
  bool StillCurrent();
  // Forgets what was done ahead.
  void Restart();

  Disk& disk_;
  const Direction& direction_;
  const FilePair files_;

  std::array<bool, kStepCount> done_{};  // by step, done ahead
  FileId source_id_;                     // the file read ahead
  std::unique_ptr<TTblFile> table_;
  std::vector<std::string> warnings_;
  std::string bytes_;
  // The save of bytes_ written ahead, for the turn to link in; it goes
  // before bytes_ does.
  std::unique_ptr<PreparedSave> prepared_;
  bool saved_ = false;
  const DirectoryFailure* missing_directory_ = nullptr;  // for the turn's save
};

// Converts one file, all of it in turn.
void ConvertFile(Disk& disk, Reporter& reporter, const Direction& direction,
                 const FilePair& files);

// Converts the .tbl file `tbl` into the text file `txt`.
void ExportFile(Disk& disk, Reporter& reporter, const SourcePath& tbl,
                const DestinationPath& txt);
// Converts the text file `txt` into the .tbl file `tbl`.
void ImportFile(Disk& disk, Reporter& reporter, const SourcePath& txt,
                const DestinationPath& tbl);

}  // namespace strforge
